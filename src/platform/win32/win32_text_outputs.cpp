#include "platform/win32/win32_text_outputs.h"

#include <windows.h>
// after windows.h
#include <winspool.h>

#include <atomic>
#include <cctype>

#include "platform/win32/win32_text.h"

namespace dz {
namespace {

constexpr DWORD kOutputShown = 4096;

bool IsDosDeviceName(std::string name) {
  if (!name.empty() && name.back() == ':') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "PRN" || name == "AUX" || name == "NUL") return true;
  return name.size() == 4 && (name.rfind("LPT", 0) == 0 || name.rfind("COM", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

// Writes to a handle opened for overlapped I/O, waiting at most the stall
// time for each part to be taken.  The part on its way and its OVERLAPPED
// belong to this object, so a write given up after the stall time may still
// end later without touching freed memory.
class OverlappedWriter {
 public:
  explicit OverlappedWriter(HANDLE h) : handle_(h) {
    ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~OverlappedWriter() {
    Close();
    if (ov_.hEvent) CloseHandle(ov_.hEvent);
  }
  OverlappedWriter(const OverlappedWriter&) = delete;
  OverlappedWriter& operator=(const OverlappedWriter&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  OutputWrite Write(std::string_view bytes, int stallMs) {
    if (!IsOpen() || inFlight_ || !ov_.hEvent)
      return {OutputWrite::Result::Failed, SystemMessage(ERROR_INVALID_HANDLE)};
    while (!bytes.empty()) {
      part_.assign(bytes.substr(0, 65536));
      ResetEvent(ov_.hEvent);
      DWORD written = 0;
      if (!WriteFile(handle_, part_.data(), static_cast<DWORD>(part_.size()), nullptr, &ov_)) {
        const DWORD err = GetLastError();
        if (err != ERROR_IO_PENDING) return Failure(err);
        inFlight_ = true;
        if (WaitForSingleObject(ov_.hEvent, static_cast<DWORD>(stallMs)) == WAIT_TIMEOUT) {
          CancelIoEx(handle_, &ov_);
          return {OutputWrite::Result::Stalled, {}};
        }
      }
      inFlight_ = false;
      if (!GetOverlappedResult(handle_, &ov_, &written, FALSE)) return Failure(GetLastError());
      if (written == 0) return Failure(ERROR_WRITE_FAULT);
      bytes.remove_prefix(written);
      ov_.Offset += written;  // where a file keeps its place; devices and pipes ignore it
    }
    return {};
  }

  // Closes the handle; a write still on its way ends with it.  The system's
  // reason when the close failed.
  std::string Close() {
    if (!IsOpen()) return {};
    const BOOL closed = CloseHandle(handle_);
    const DWORD err = GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    if (inFlight_) WaitForSingleObject(ov_.hEvent, 1000);
    inFlight_ = false;
    return closed ? std::string() : SystemMessage(err);
  }

 private:
  static OutputWrite Failure(DWORD err) {
    const bool gone = err == ERROR_NO_DATA || err == ERROR_BROKEN_PIPE;
    return {gone ? OutputWrite::Result::ReaderGone : OutputWrite::Result::Failed,
            SystemMessage(err)};
  }

  HANDLE handle_;
  OVERLAPPED ov_{};
  std::string part_;
  bool inFlight_ = false;
};

class DeviceOutput : public PrinterDevice {
 public:
  explicit DeviceOutput(HANDLE h) : writer_(h) {}
  OutputWrite Write(std::string_view bytes, int stallMs) override {
    OutputWrite r = writer_.Write(bytes, stallMs);
    if (r.result != OutputWrite::Result::Written) writer_.Close();
    return r;
  }
  std::string Close() override { return writer_.Close(); }

 private:
  OverlappedWriter writer_;
};

// One document on a spooler printer.  The spooler takes the text at once and
// prints it when the document ends; Close ends it.
class SpoolerOutput : public PrinterDevice {
 public:
  explicit SpoolerOutput(HANDLE printer) : printer_(printer) {}
  ~SpoolerOutput() override {
    // A document not closed was given up: it is taken out of the queue.
    if (started_) {
      EndPagePrinter(printer_);
      AbortPrinter(printer_);
    }
    if (printer_) ClosePrinter(printer_);
  }
  // Starts the document; the system's reason when the spooler refuses it.
  std::string Start() {
    DOC_INFO_1W doc{};
    wchar_t name[] = L"dozimetar";
    wchar_t type[] = L"TEXT";
    doc.pDocName = name;
    doc.pDatatype = type;
    if (StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc)) == 0)
      return SystemMessage(GetLastError());
    started_ = true;
    if (!StartPagePrinter(printer_)) return SystemMessage(GetLastError());
    return {};
  }
  OutputWrite Write(std::string_view bytes, int) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD chunk = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
      if (!WritePrinter(printer_, const_cast<char*>(bytes.data()), chunk, &written))
        return {OutputWrite::Result::Failed, SystemMessage(GetLastError())};
      if (written == 0) return {OutputWrite::Result::Failed, SystemMessage(ERROR_WRITE_FAULT)};
      bytes.remove_prefix(written);
    }
    return {};
  }
  std::string Close() override {
    std::string reason;
    if (started_) {
      started_ = false;
      if (!EndPagePrinter(printer_)) reason = SystemMessage(GetLastError());
      if (!EndDocPrinter(printer_) && reason.empty()) reason = SystemMessage(GetLastError());
    }
    if (!ClosePrinter(printer_) && reason.empty()) reason = SystemMessage(GetLastError());
    printer_ = nullptr;
    return reason;
  }

 private:
  HANDLE printer_;
  bool started_ = false;
};

std::unique_ptr<PrinterDevice> OpenSpoolerPrinter(const std::string& wanted, std::string& reason) {
  std::wstring name = Widen(wanted);
  if (name.empty()) {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) {
      reason = "Windows nema zadani pisac (" + SystemMessage(GetLastError()) + ")";
      return nullptr;
    }
    name.resize(size);
    if (!GetDefaultPrinterW(name.data(), &size)) {
      reason = "Windows nema zadani pisac (" + SystemMessage(GetLastError()) + ")";
      return nullptr;
    }
    name.resize(size > 0 ? size - 1 : 0);
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    reason = Narrow(name) + ": " + SystemMessage(GetLastError());
    return nullptr;
  }
  auto out = std::make_unique<SpoolerOutput>(printer);
  reason = out->Start();
  if (!reason.empty()) {
    reason = Narrow(name) + ": " + reason;
    return nullptr;
  }
  return out;
}

// A print command in a job of its own, so that stopping it stops whatever
// it started too (cmd.exe runs the printing program as its child).
class CommandOutput : public PrintCommand {
 public:
  CommandOutput(PROCESS_INFORMATION process, HANDLE job, HANDLE input, HANDLE output)
      : process_(process), job_(job), input_(input), output_(output) {}
  ~CommandOutput() override {
    if (!finished_) Kill();
    input_.Close();
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    CloseHandle(process_.hProcess);
    if (job_) CloseHandle(job_);
  }
  OutputWrite Write(std::string_view bytes, int stallMs) override {
    OutputWrite r = input_.Write(bytes, stallMs);
    if (r.result != OutputWrite::Result::Written && r.result != OutputWrite::Result::Stalled)
      input_.Close();
    return r;
  }
  void Kill() override {
    if (finished_) return;
    if (!job_ || !TerminateJobObject(job_, 1)) TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, INFINITE);
    finished_ = true;
  }
  CommandEnd Finish(int timeoutMs) override {
    CommandEnd end;
    if (!finished_) {
      input_.Close();  // the end of the text is the end of its input
      if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_TIMEOUT) {
        Kill();
        end.how = CommandEnd::How::TimedOut;
      }
    }
    finished_ = true;
    input_.Close();
    if (end.how != CommandEnd::How::TimedOut) {
      DWORD code = 0;
      if (GetExitCodeProcess(process_.hProcess, &code)) {
        end.number = static_cast<int>(code);
      } else {
        end.how = CommandEnd::How::Unknown;
        end.reason = SystemMessage(GetLastError());
      }
    }
    ReadOutput(end);
    return end;
  }

 private:
  void ReadOutput(CommandEnd& end) {
    if (output_ == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER zero{};
    SetFilePointerEx(output_, zero, nullptr, FILE_BEGIN);
    std::string text(kOutputShown + 1, '\0');
    DWORD got = 0;
    if (!ReadFile(output_, text.data(), kOutputShown + 1, &got, nullptr)) got = 0;
    text.resize(got);
    end.outputCut = text.size() > kOutputShown;
    if (end.outputCut) text.resize(kOutputShown);
    end.output = text;
  }

  PROCESS_INFORMATION process_;
  HANDLE job_;
  OverlappedWriter input_;
  HANDLE output_;
  bool finished_ = false;
};

std::atomic<unsigned> g_pipeCount{0};

}  // namespace

bool SpoolerPrinterName(const std::string& target, std::string& name) {
  if (target == "printer") {
    name.clear();
    return true;
  }
  if (target.rfind("printer:", 0) == 0) {
    name = target.substr(8);
    return true;
  }
  return false;
}

bool Win32RenameNoReplace(const std::string& from, const std::string& to, std::string& reason) {
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  reason = SystemMessage(GetLastError());
  return false;
}

bool Win32TextOutputs::IsSpecialFile(const std::string& path) {
  std::string printer;
  return SpoolerPrinterName(path, printer) || path.rfind("\\\\", 0) == 0 || IsDosDeviceName(path);
}

std::unique_ptr<PrinterDevice> Win32TextOutputs::OpenDevice(const std::string& path,
                                                            std::string& reason) {
  std::string printer;
  if (SpoolerPrinterName(path, printer)) return OpenSpoolerPrinter(printer, reason);
  std::wstring device = Widen(path);
  if (IsDosDeviceName(path)) {
    if (device.back() == L':') device.pop_back();
    device = L"\\\\.\\" + device;
  }
  const HANDLE h = CreateFileW(device.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = SystemMessage(GetLastError());
    return nullptr;
  }
  return std::make_unique<DeviceOutput>(h);
}

std::unique_ptr<PrintCommand> Win32TextOutputs::StartCommand(const std::string& command,
                                                             std::string& reason) {
  // The program's end of the pipe is overlapped, so a command that takes no
  // text is noticed after the stall time instead of hanging the program.
  const std::wstring pipeName = L"\\\\.\\pipe\\dozimetar-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(g_pipeCount++);
  const HANDLE input = CreateNamedPipeW(
      pipeName.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 0, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) {
    reason = SystemMessage(GetLastError());
    return nullptr;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE childInput =
      CreateFileW(pipeName.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  if (childInput == INVALID_HANDLE_VALUE) {
    reason = SystemMessage(GetLastError());
    CloseHandle(input);
    return nullptr;
  }
  // What the command prints goes to a temporary file that vanishes with it.
  wchar_t dir[MAX_PATH + 1] = {}, file[MAX_PATH + 1] = {};
  HANDLE output = INVALID_HANDLE_VALUE;
  if (GetTempPathW(MAX_PATH, dir) && GetTempFileNameW(dir, L"dzp", 0, file)) {
    output = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = childInput;
  si.hStdOutput = output != INVALID_HANDLE_VALUE ? output : nullptr;
  si.hStdError = si.hStdOutput;
  wchar_t shell[MAX_PATH + 1] = {};
  if (!GetEnvironmentVariableW(L"ComSpec", shell, MAX_PATH)) wcscpy(shell, L"cmd.exe");
  std::wstring line = L"\"" + std::wstring(shell) + L"\" /d /s /c \"" + Widen(command) + L"\"";
  PROCESS_INFORMATION pi{};
  // No console of its own and none shared: the command cannot change the
  // program's console modes.  It starts held, so that it is in its job
  // before it can start anything.
  const BOOL started =
      CreateProcessW(shell, line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
  const DWORD err = GetLastError();
  CloseHandle(childInput);
  if (!started) {
    reason = SystemMessage(err);
    CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return nullptr;
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (!AssignProcessToJobObject(job, pi.hProcess)) {
      CloseHandle(job);
      job = nullptr;
    }
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return std::make_unique<CommandOutput>(pi, job, input, output);
}

}  // namespace dz
