// The log texts of the device access library that callers, tests and log readers rely on. They
// keep the words of the instrument's first driver (its transports were named HidUSBDDK and
// HidUsbWin32, and its messages after the calls that failed there); the code around them speaks
// Linux. Fixed texts in UTF-8 are written in the process code page (Narrow).
#pragma once

namespace hidlink::texts {

// WriteToDevice: "%s %d hid send %s" before every write, then the result line.
inline constexpr char kWriteToDevice[] = "WriteToDevice";
inline constexpr int kSendLine = 57;
inline constexpr int kSentLine = 60;
inline constexpr int kNotSentLine = 64;
inline constexpr char kSendFormat[] = "%s %d hid send ";
inline constexpr char kSent[] = "发送hid 数据成功";      // sending hid data succeeded
inline constexpr char kNotSent[] = "发送hid 数据失败";   // sending hid data failed

// Enumeration of the control-channel kind: one line per interface examined, one on a match.
inline constexpr char kExamined[] = "src pid=%s vid=%s tag pid=%s vid=%s";
inline constexpr char kMatched[] = "加载到正确的设备";  // loaded the right device

// Traffic lines (EnableDeviceLog): "<function> <number> <verb> <result> 长度<n>，数据 <dump>".
inline constexpr char kControlWrite[] = "HidUSBDDK::WritePipe";
inline constexpr int kControlWriteLine = 198;
inline constexpr char kControlRead[] = "HidUSBDDK::ReadPipe";
inline constexpr int kControlReadLine = 182;
inline constexpr char kPipeWrite[] = "HidUsbWin32::WritePipe";
inline constexpr int kPipeWriteLine = 430;
inline constexpr char kPipeRead[] = "HidUsbWin32::ReadPipe";
inline constexpr int kPipeReadLine = 480;
inline constexpr char kVerbSend[] = "发送";       // send
inline constexpr char kVerbRead[] = "读取";       // read
inline constexpr char kVerbPipe[] = "读取数据";   // read data (both data-pipe lines)
inline constexpr char kSucceeded[] = "成功";
inline constexpr char kFailed[] = "失败";
inline constexpr char kTrafficFormat[] = "%s %d %s %s 长度%d，数据 ";

// Error lines of the data-pipe kind: "%s %d %s--%s" with kErrorReport, 43, the system's text for
// the device's error code, and the message.
inline constexpr char kErrorReport[] = "HidUsbWin32::ErrorReport";
inline constexpr int kErrorReportLine = 43;
inline constexpr char kErrorFormat[] = "%s %d %s--%s";
inline constexpr char kNoDeviceList[] = "Failed to open device handle!";
inline constexpr char kPathTooLong[] = "Device information reallocation failed!";
inline constexpr char kNotFound[] = "Cannot find a device during enumeration!";
inline constexpr char kOpenFailed[] = "Port open failed!";
inline constexpr char kNoReadCaps[] = "Failed to get capabilities for read!";
inline constexpr char kNoWriteCaps[] = "Failed to get capabilities for write!";
inline constexpr char kWriteFailed[] = "WriteFile fail";
inline constexpr char kReadFailed[] = "ReadPipe fail";

// The simulated instrument's scenario could not be read: "%s %s: %s" with kSimScenario, the
// file and the reason.
inline constexpr char kSimScenario[] = "HidSim::LoadScenario";

}  // namespace hidlink::texts
