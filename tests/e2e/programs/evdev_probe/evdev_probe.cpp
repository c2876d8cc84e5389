// Finds out how Wine lets a Windows program read a Linux input device (an event node or one of
// udev's links to it, under Wine's Z: drive): the sizes and grouping of the event records that
// reads return, what a pending read says, what a read says once the device is unplugged, whether
// the device opens again once it is back, and how the HID report descriptor reads through sysfs.
// It prints what it sees, one line each, flushed; a script drives the gun meanwhile and reacts to
// the lines (measure.sh).
//
//   evdev_probe open PATH      open PATH for overlapped reads (other forms of the name too, where
//                              the plain one fails); then one read, printing "pending" first
//   evdev_probe session PATH   open; "opened", then wait 3 s before the first read (the script
//                              queues moves); reads until "unplugged" (the script unplugs the gun
//                              at the third "pending"), one more read, close, and open again until
//                              it works (the script plugs the gun in again) and read once more
//   evdev_probe file PATH      read a whole file as the platform's plain reads do (the descriptor)
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD TimeScale() {
    char text[16] = "";
    const DWORD length = GetEnvironmentVariableA("LUMTRAX_TIME_SCALE", text, sizeof text);
    const long scale = length > 0 && length < sizeof text ? std::strtol(text, nullptr, 10) : 1;
    return scale >= 1 && scale <= 100 ? static_cast<DWORD>(scale) : 1;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// Which record sizes the bytes fit: whole records, plausible event types, the last a SYN_REPORT.
bool FitsRecordSize(const unsigned char* bytes, DWORD length, DWORD size) {
    if (length == 0 || length % size != 0) return false;
    for (DWORD at = 0; at < length; at += size) {
        unsigned short type, code;
        std::memcpy(&type, bytes + at + size - 8, 2);
        std::memcpy(&code, bytes + at + size - 6, 2);
        if (type > 0x1f) return false;
        if (at + size == length && (type != 0 || code != 0)) return false;
    }
    return true;
}

void SayRecords(const char* step, const unsigned char* bytes, DWORD length) {
    const bool fits16 = FitsRecordSize(bytes, length, 16), fits24 = FitsRecordSize(bytes, length, 24);
    const DWORD size = fits16 && !fits24 ? 16 : fits24 && !fits16 ? 24 : 0;
    std::string events;
    if (size != 0) {
        for (DWORD at = 0; at < length; at += size) {
            unsigned short type, code;
            int value;
            std::memcpy(&type, bytes + at + size - 8, 2);
            std::memcpy(&code, bytes + at + size - 6, 2);
            std::memcpy(&value, bytes + at + size - 4, 4);
            char one[48];
            std::snprintf(one, sizeof one, "%s%u:%u:%d", events.empty() ? "" : ",", type, code, value);
            events += one;
        }
    }
    Say("%s bytes=%lu record=%s records=%lu events=%s", step, static_cast<unsigned long>(length),
        size ? std::to_string(size).c_str() : (fits16 ? "16-or-24" : "unknown"),
        static_cast<unsigned long>(size ? length / size : 0), events.c_str());
}

HANDLE OpenA(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

HANDLE OpenW(const wchar_t* path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

std::wstring Wide(const std::string& text) {
    std::wstring out;
    for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// "Z:\dev\input\x" as the Unix path "/dev/input/x".
std::string UnixPath(const std::string& path) {
    std::string out = path.size() > 2 && path[1] == ':' ? path.substr(2) : path;
    for (char& c : out) if (c == '\\') c = '/';
    return out;
}

// Opens PATH as given; where that fails, tries the other forms of the name and says which work.
HANDLE OpenAnyForm(const std::string& path) {
    HANDLE file = OpenA(path.c_str());
    Say("open form=plain path=%s %s=%lu", path.c_str(), file != INVALID_HANDLE_VALUE ? "ok" : "error",
        file != INVALID_HANDLE_VALUE ? 0ul : GetLastError());
    if (file != INVALID_HANDLE_VALUE) return file;

    auto tryWide = [&](const char* form, const std::wstring& name) {
        HANDLE h = OpenW(name.c_str());
        Say("open form=%s path=%s %s=%lu", form, Narrow(name.c_str()).c_str(),
            h != INVALID_HANDLE_VALUE ? "ok" : "error", h != INVALID_HANDLE_VALUE ? 0ul : GetLastError());
        if (h != INVALID_HANDLE_VALUE && file == INVALID_HANDLE_VALUE) file = h;
        else if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    };
    tryWide("long", L"\\\\?\\" + Wide(path));
    tryWide("unix", L"\\\\?\\unix" + Wide(UnixPath(path)));
    using DosName = WCHAR* (CDECL*)(const char*);
    auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (dosName == nullptr) {
        Say("open form=dos-name: kernel32 has no wine_get_dos_file_name");
    } else if (WCHAR* name = dosName(UnixPath(path).c_str())) {
        tryWide("dos-name", name);
        HeapFree(GetProcessHeap(), 0, name);
    } else {
        Say("open form=dos-name: wine_get_dos_file_name gave nothing, error=%lu", GetLastError());
    }
    return file;
}

unsigned char buffer[4096];

enum class Read { kDone, kFailed, kTimedOut };

// One read: how ReadFile returned, what GetLastError says while it is pending (polled every 5 ms),
// and how it ended. `step` names it in the output.
Read ReadOnce(HANDLE file, const char* step, DWORD seconds) {
    OVERLAPPED overlapped{};
    DWORD got = 0;
    if (ReadFile(file, buffer, sizeof buffer, &got, &overlapped)) {
        Say("%s returned=TRUE (at once)", step);
        GetOverlappedResult(file, &overlapped, &got, FALSE);
        SayRecords(step, buffer, got);
        return Read::kDone;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        Say("%s returned=FALSE error=%lu", step, error);
        return Read::kFailed;
    }
    Say("%s pending error=%lu", step, error);
    const DWORD start = GetTickCount(), limit = seconds * 1000 * TimeScale();
    DWORD pendingError = 0, polls = 0;
    for (;;) {
        if (GetOverlappedResult(file, &overlapped, &got, FALSE)) {
            Say("%s completed after=%lu ms polls=%lu pending-error=%lu", step, GetTickCount() - start, polls,
                pendingError);
            SayRecords(step, buffer, got);
            return Read::kDone;
        }
        const DWORD now = GetLastError();
        if (now != ERROR_IO_INCOMPLETE) {
            Say("%s failed after=%lu ms polls=%lu pending-error=%lu error=%lu bytes=%lu status=0x%08lx", step,
                GetTickCount() - start, polls, pendingError, now, got, static_cast<unsigned long>(overlapped.Internal));
            return Read::kFailed;
        }
        pendingError = now;
        ++polls;
        if (GetTickCount() - start > limit) {
            Say("%s still-pending after=%lu ms pending-error=%lu", step, GetTickCount() - start, pendingError);
            CancelIo(file);
            return Read::kTimedOut;
        }
        Sleep(5);
    }
}

int Open(const std::string& path) {
    HANDLE file = OpenAnyForm(path);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const Read read = ReadOnce(file, "read", 20);
    CloseHandle(file);
    return read == Read::kDone ? 0 : 1;
}

int Session(const std::string& path) {
    HANDLE file = OpenA(path.c_str());
    if (file == INVALID_HANDLE_VALUE) {
        Say("open error=%lu", GetLastError());
        return 1;
    }
    Say("opened");
    Sleep(3000 * TimeScale());
    ReadOnce(file, "queued", 20);
    ReadOnce(file, "press", 20);
    if (ReadOnce(file, "unplug", 20) == Read::kDone) {
        Say("unplug: a read completed with data before the device went away");
        ReadOnce(file, "unplug", 20);
    }
    Say("unplugged");
    ReadOnce(file, "after", 5);
    CloseHandle(file);
    const DWORD start = GetTickCount(), limit = 30000 * TimeScale();
    file = OpenA(path.c_str());
    Say("closed; open at once: %s=%lu", file != INVALID_HANDLE_VALUE ? "ok" : "error",
        file != INVALID_HANDLE_VALUE ? 0ul : GetLastError());
    DWORD lastError = 0;
    while (file == INVALID_HANDLE_VALUE && GetTickCount() - start < limit) {
        Sleep(100);
        file = OpenA(path.c_str());
        if (file == INVALID_HANDLE_VALUE) lastError = GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE) {
        Say("reopen failed after=%lu ms error=%lu", GetTickCount() - start, lastError);
        return 1;
    }
    Say("reopened after=%lu ms (errors meanwhile: %lu)", GetTickCount() - start, lastError);
    const Read read = ReadOnce(file, "replugged", 20);
    CloseHandle(file);
    return read == Read::kDone ? 0 : 1;
}

int ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Say("file path=%s error=%lu", path.c_str(), GetLastError());
        return 1;
    }
    const DWORD size = GetFileSize(file, nullptr);
    DWORD got = 0;
    const BOOL ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
    DWORD more = 0;
    if (ok) ReadFile(file, buffer + got, sizeof buffer - got, &more, nullptr);
    std::string hex;
    for (DWORD i = 0; i < got; ++i) {
        char two[4];
        std::snprintf(two, sizeof two, "%02x", buffer[i]);
        hex += two;
    }
    Say("file path=%s size=%lu read=%s bytes=%lu next-read-bytes=%lu hex=%s", path.c_str(),
        static_cast<unsigned long>(size), ok ? "ok" : "error", static_cast<unsigned long>(got),
        static_cast<unsigned long>(more), hex.c_str());
    CloseHandle(file);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) return Open(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "session") == 0) return Session(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "file") == 0) return ReadWholeFile(argv[2]);
    std::fprintf(stderr, "usage: evdev_probe open|session|file PATH\n");
    return 2;
}
