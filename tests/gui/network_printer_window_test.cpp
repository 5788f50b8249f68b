// The window reaches a network printer through the settings file: COM1 set to
// tcp://127.0.0.1:PORT in [ports], loaded as the program loads it at start.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>

#include "app/core/start_settings.h"
#include "gui/window_fixture.h"
#include "support/loopback_printer.h"

using zelt::app::qt::TForm1;
using zelt::test::RecordingMessageBoxes;

// Each test writes its device into the settings file, starts a window from it and clicks Button14,
// so the path from file to socket is covered as a whole.
class NetworkPrinterWindowTest : public zelt::test::WindowFixture {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  // A window started with a settings file that sets COM1 to `device`, COM1 selected.
  void StartWith(const std::string& device) {
    const std::string path = folder_.filePath("settings.ini").toStdString();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the settings are loaded.
    std::ofstream(path) << "[ports]\nCOM1 = " << device << "\n[network]\nconnect_timeout = 2\n";
    qputenv("ZELT_CONFIG", QByteArray::fromStdString(path));
    MakeFormOnCom1(zelt::app::LoadSettingsOrDefaults(boxes_));
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // Keeps a value inherited from the calling shell out of the run.
    qunsetenv("ZELT_PORT_COM1");
  }
  void init() { boxes_.boxes.clear(); }
  void cleanup() { form_.reset(); }

  void initializingReachesThePrinter() {
    zelt::test::RecordingPrinter printer;
    QVERIFY(printer.Ok());
    StartWith(printer.Device());
    QTest::mouseClick(form_->Button14, Qt::LeftButton);
    const auto streams = printer.Streams(1, std::chrono::seconds(10));
    // Checked before streams[0] is read: if nothing arrived, the test ends here.
    QCOMPARE(streams.size(), std::size_t(1));
    QCOMPARE(streams[0], std::string("^default\r\n"));
    QVERIFY(boxes_.boxes.empty());
  }

  void aPrinterThatRefusesShowsOpenPortFailed() {
    std::string device;
    {
      // The inner block ends the socket's life before the window starts, leaving an address on
      // which this test no longer listens.
      zelt::test::LoopbackSocket closed("127.0.0.1", 1);
      device = closed.Device();
    }
    StartWith(device);
    QTest::mouseClick(form_->Button14, Qt::LeftButton);
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    // A refused connection gives a plain box, unlike the Error kind used for a bad settings file.
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Plain);
    QCOMPARE(boxes_.boxes[0].text, std::string("Open port failed"));
  }
};

QTEST_MAIN(NetworkPrinterWindowTest)
#include "network_printer_window_test.moc"
