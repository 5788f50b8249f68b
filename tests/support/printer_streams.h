#pragma once

// What a printer expects on its line for each job, written out from the printer's side
// with the standard library only: tests compare what a job sent against these, and feed
// them to the virtual printer. Nothing here comes from src/, so a fault in the code that
// builds a job's bytes cannot hide in its own expectation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelt::test::printer {

inline constexpr std::string_view kInitialise = "^default\r\n";
inline constexpr std::string_view kChangeMode = "~~INTERNALCOMMANDCA\r\n";
inline constexpr std::string_view kReadStart =
    "\x10\x04\r"
    "rl\r";
inline constexpr std::string_view kReadStop = "\r";

inline std::string CarriageReturns(std::size_t count) { return std::string(count, '\r'); }

// One line of "send": the text and CR LF.
inline std::string TextLine(std::string_view text) { return std::string(text) + "\r\n"; }

// The register the printer checks after a firmware body: CRC-16/MODBUS computed bit by
// bit, its two bytes exchanged.
inline std::uint16_t CrcRegister(std::string_view body) {
  std::uint16_t modbus = 0xFFFF;
  for (const char c : body) {
    modbus ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) {
      modbus = (modbus & 1u) ? static_cast<std::uint16_t>((modbus >> 1) ^ 0xA001u)
                             : static_cast<std::uint16_t>(modbus >> 1);
    }
  }
  return static_cast<std::uint16_t>((modbus >> 8) | (modbus << 8));
}

// The register as it follows the body: high byte first.
inline std::string CrcBytes(std::string_view body) {
  const std::uint16_t reg = CrcRegister(body);
  return {static_cast<char>(reg >> 8), static_cast<char>(reg & 0xFF)};
}

// The 128 bytes 0, 1, ..., 127 that close a firmware image.
inline std::string Trailer() {
  std::string trailer;
  for (int i = 0; i < 128; ++i) trailer += static_cast<char>(i);
  return trailer;
}

// The firmware command with the size as it is written (a test may write a malformed one).
inline std::string FirmwareHeader(std::string_view sizeText) {
  return "~O\r\nKORVI_FW_MARK_STRING,\r\nD0," + std::string(sizeText) + "\r\n";
}

inline std::string DlFirmwareHeader(std::string_view sizeText) {
  return "\r\n~~INTERNALCOMMANDU,UPDATADLMODE," + std::string(sizeText) + "\r";
}

// "Download Firmware": 20 CRs, the header, two CRs, the image, its CRC, the trailer.
inline std::string FirmwareFrame(std::string_view body) {
  return CarriageReturns(20) + FirmwareHeader(std::to_string(body.size())) + CarriageReturns(2) +
         std::string(body) + CrcBytes(body) + Trailer();
}

// "Download DL Firmware": 25 CRs, the header, the image, its CRC, the trailer.
inline std::string DlFirmwareFrame(std::string_view body) {
  return CarriageReturns(25) + DlFirmwareHeader(std::to_string(body.size())) + std::string(body) +
         CrcBytes(body) + Trailer();
}

inline std::string FontHeader(char slot, std::string_view entryName, std::size_t size) {
  return "\r\n~H,TTF," + std::string(1, slot) + std::string(entryName) + "," + std::to_string(size) + "\r";
}

inline std::string TableHeader(char slot, std::string_view tableName, std::size_t size) {
  return "\r\n~H,TTF_TABLE," + std::string(1, slot) + std::string(tableName) + "," + std::to_string(size) +
         "\r";
}

// A TrueType font into slot T<slot>, named by its entry: the header and the file.
inline std::string FontFrame(char slot, std::string_view entryName, std::string_view body) {
  return FontHeader(slot, entryName, body.size()) + std::string(body);
}

// A font code table into slot T<slot>, named by its file: the header and the file.
inline std::string TableFrame(char slot, std::string_view tableName, std::string_view body) {
  return TableHeader(slot, tableName, body.size()) + std::string(body);
}

// A radio channel preset (channel 0, 25 or 49) with its four-digit password.
inline std::string RadioPreset(std::string_view password, int channel) {
  std::string stream = "\x10\x04\r";
  stream += "pw=" + std::string(password) + "\r";
  stream += "chan=" + std::to_string(channel) + "\r";
  stream += "hop=0\r";
  for (int i = 0; i < 4; ++i) stream += "txp" + std::to_string(i) + "=350\r";
  return stream;
}

}  // namespace zelt::test::printer
