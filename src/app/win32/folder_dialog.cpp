// The folder picker of the Win32 windows (the shell's file dialog in folder mode).

#include "app/win32/folder_dialog.h"

#include <objbase.h>
#include <shobjidl.h>

#include "app/win32/wide_text.h"
#include "util/win32/last_error_text.h"

namespace zelt::app::win32 {
namespace {

// Releases a COM interface when it goes.
template <typename Interface>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  // Two copies would release the same reference twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Interface* operator->() const { return pointer_; }
  // For calls that hand back an interface. Use it only while this is empty, as a pointer already
  // held would be overwritten without being released.
  Interface** Out() { return &pointer_; }
  Interface* Get() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// COM for this thread while the dialog shows; left alone when the thread already has it.
class ComForThisThread {
 public:
  ComForThisThread() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComForThisThread() {
    // A success has to be balanced even when COM was already running (S_FALSE). A failure, such as
    // a thread already in another threading mode, must not be.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;

 private:
  HRESULT result_;
};

std::string Problem(HRESULT result) {
  return "The folder dialog could not open: " + SystemErrorText(static_cast<std::uint32_t>(result));
}

}  // namespace

FolderChoice AskForFolder(HWND owner, const std::string& title, const std::string& start) {
  // Declared first so that it is destroyed last: the interfaces below are released while COM is
  // still up.
  ComForThisThread com;
  Held<IFileOpenDialog> dialog;
  HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(dialog.Out()));
  if (FAILED(result)) return {false, {}, Problem(result)};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's own defaults. Only file system folders can be picked, which the path
  // request at the end depends on, and the program's current directory stays as it is.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  dialog->SetTitle(Wide(title).c_str());
  if (!start.empty()) {
    Held<IShellItem> folder;
    // A start folder that cannot be resolved is not an error; the dialog just opens where it would
    // by itself.
    if (SUCCEEDED(SHCreateItemFromParsingName(Wide(start).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(folder.Out())))) {
      dialog->SetFolder(folder.Get());
    }
  }
  result = dialog->Show(owner);
  // Cancelling also arrives as a failure code, so it is tested before the general check and
  // returned without a problem text.
  if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
  if (FAILED(result)) return {false, {}, Problem(result)};
  Held<IShellItem> chosen;
  if (FAILED(result = dialog->GetResult(chosen.Out()))) return {false, {}, Problem(result)};
  PWSTR path = nullptr;
  if (FAILED(result = chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return {false, {}, Problem(result)};
  // Narrow's text is stored in the result before the shell's buffer is freed.
  FolderChoice choice{true, Narrow(path), {}};
  CoTaskMemFree(path);
  return choice;
}

}  // namespace zelt::app::win32
