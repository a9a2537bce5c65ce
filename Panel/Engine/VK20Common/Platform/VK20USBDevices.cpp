/*
 * Finds a USB device's firmware version by scanning the device nodes of buses 001 to 003, reading
 * each node's 18-byte device descriptor and matching its vendor and product ids.
 * ListFilesInDirectory returns the node paths in board form, and ReadDescriptor maps them through
 * BoardPath again before opening them. The first match ends the search, and its release field is
 * split into four digits for the text.
 */
#include "Panel/Engine/VK20Common/Platform/VK20USBDevices.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ {
namespace VK20 {
namespace {

const char* const kBusDirectories[] = {"/dev/bus/usb/001", "/dev/bus/usb/002", "/dev/bus/usb/003"};
constexpr size_t kDescriptorLength = 18;
// The directory bit of a file mode as the listing tests it (block devices and sockets share it).
constexpr unsigned kDirectoryBit = 0x4000;

// Little-endian, as in USB descriptors: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Little16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Reads a whole descriptor; a file that gives fewer bytes has none to compare.
bool ReadDescriptor(const String& path, unsigned char (&descriptor)[kDescriptorLength])
{
    int fd = open(BoardPath(path.GetCString()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t got = 0;
    // read may return fewer bytes than asked for, so this loops until it has 18 bytes or hits end
    // of file or an error.
    while (got < kDescriptorLength) {
        ssize_t n = read(fd, descriptor + got, kDescriptorLength - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    return got == kDescriptorLength;
}

} // namespace

StringArray ListFilesInDirectory(const String& directory)
{
    StringArray files;
    const std::string host = BoardPath(directory.GetCString());
    DIR* dir = opendir(host.c_str());
    if (dir == nullptr)
        return files;
    while (struct dirent* entry = readdir(dir)) {
        // Also drops "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        struct stat info;
        if (stat((host + "/" + entry->d_name).c_str(), &info) != 0 || (info.st_mode & kDirectoryBit) != 0)
            continue;
        files.Append(String::Format("%s/%s", directory.GetCString(), entry->d_name));
    }
    closedir(dir);
    return files;
}

bool FindUSBDeviceVersion(std::uint16_t vendorId, std::uint16_t productId, int format, String& text)
{
    text = "UNKNOWN";
    for (const char* bus : kBusDirectories) {
        const StringArray devices = ListFilesInDirectory(bus);
        for (std::uint32_t i = 0; i < devices.GetCount(); ++i) {
            unsigned char descriptor[kDescriptorLength];
            if (!ReadDescriptor(devices.GetAt(i), descriptor))
                continue;
            // Offsets 8, 10 and 12 are idVendor, idProduct and bcdDevice of the standard USB
            // device descriptor.
            if (Little16(descriptor + 8) != vendorId || Little16(descriptor + 10) != productId)
                continue;
            const std::uint16_t release = Little16(descriptor + 12);
            const int n3 = (release >> 12) & 0xF, n2 = (release >> 8) & 0xF, n1 = (release >> 4) & 0xF, n0 = release & 0xF;
            if (format == 0)
                text = String::Format("%d%d.%d%d (%04hX)", n3, n2, n1, n0, release);
            else if (format == 1)
                text = String::Format("%d.%d.%d.%d (%04hX)", n3, n2, n1, n0, release);
            return true;
        }
    }
    return false;
}

bool GetUSBDeviceVersion(std::uint16_t vendorId, std::uint16_t productId, String& text)
{
    return FindUSBDeviceVersion(vendorId, productId, 0, text);
}

} // namespace VK20
} // namespace QZ
