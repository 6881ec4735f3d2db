// DOS on the virtual PC (INT 21h): console output, the interrupt-vector services, files in one
// host directory, and the loader that places an executable's image in memory behind its program
// segment prefix, applies the image's relocations and starts it.
//
// Files: only plain DOS 8.3 names are accepted (no drive, no directory, no "..", no device
// names), and every file lives in the one host directory that is the DOS current directory;
// names are case-insensitive, as in DOS, and kept in lower case on the host. Only regular files
// are ever opened, replaced or written (hostio/files.h): never through a link, a FIFO, a device
// or another hard link of the same file; closing a file flushes it to the disk.
//
// Each file the program creates is a host file of its own that has no name in the folder yet, so
// that no other process (another reader saving into the same folder, say) can open it or take
// its name while the program writes it. It takes the program's name for it, in one step, when the
// program renames it (to the new name) or ends (to the name it was created under); deleting it
// drops it. Until then the program alone knows it by its name, and a kill leaves nothing of it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/files.h"
#include "pc/machine.h"
#include "platform/target/realmode.h"

namespace platform {

// DOS error codes returned in AX with the carry set.
namespace dos_error {
inline constexpr u16 kInvalidFunction = 0x01;
inline constexpr u16 kFileNotFound = 0x02;
inline constexpr u16 kPathNotFound = 0x03;
inline constexpr u16 kTooManyOpenFiles = 0x04;
inline constexpr u16 kAccessDenied = 0x05;
inline constexpr u16 kInvalidHandle = 0x06;
inline constexpr u16 kInsufficientMemory = 0x08;
}  // namespace dos_error

struct DosConfig {
  std::string directory = ".";             // the host directory that is the current directory
  std::optional<std::uint64_t> disk_free;  // bytes free on the disk, unlimited when empty
  // Rename (AH=56h) onto an existing file: replaced in one step (the host's rename), or refused
  // with access denied, as DOS itself does.
  bool rename_refuses_existing = false;
};

// The program ended through the terminate service.
struct ProgramExit {
  u8 code;
};

// An executable: the load image, the image offsets of the words holding paragraph numbers that
// the loader turns into segments, the entry point and the stack, and the code the image carries
// (native routines at offsets of the image's code area).
struct Executable {
  using Routine = std::function<void(RealMode&, pc::Regs&)>;
  std::span<const u8> image;
  std::span<const u16> relocations;
  u16 entry = 0;          // offset of the entry routine
  u16 stack_segment = 0;  // paragraphs from the image start
  u16 stack_pointer = 0;
  // Memory the executable's header asks for beyond the image: at least `min_extra`, at most
  // `max_extra` paragraphs (FFFFh: all free memory).
  u16 min_extra = 0;
  u16 max_extra = 0xFFFF;
  std::vector<std::pair<u16, Routine>> code;
};

bool is_plain_83_name(std::string_view name);

class Dos {
 public:
  static constexpr u16 kKernelSeg = 0x0070;
  static constexpr u16 kFirstFreeSeg = 0x0800;

  Dos(pc::Machine& m, DosConfig config);
  ~Dos();

  void power_on();
  // Loads the executable and runs it to its end: returns the exit code. PowerOff passes through.
  // Fails with the DOS message when the image does not fit in memory.
  u8 run(const Executable& exe);

  u16 psp_segment() const { return psp_; }
  u16 load_segment() const { return static_cast<u16>(psp_ + 0x10); }

  void int21(pc::Regs& r);

  // What DOS does with the program's files when it ends: its handles are closed and each file it
  // made takes its name. When it was stopped instead (`terminated` false: the machine switched
  // off), a file still open is dropped as unfinished.
  void release_files(bool terminated);

 private:
  struct OpenFile {
    int fd = -1;       // the handle's own descriptor of a file the program made
    std::string name;  // its host name
  };
  struct MadeFile {
    std::string name;  // the host name the program knows it by
    hostio::NewFile file;
  };
  std::string read_asciiz(u16 seg, u16 off);
  void output_byte(u8 b);
  int host_dir();
  std::vector<MadeFile>::iterator made(const std::string& host_name);
  bool forget(const std::string& host_name);

  pc::Machine& m_;
  RealMode cpu_;
  DosConfig config_;
  int dir_fd_ = -1;
  std::vector<OpenFile> files_;  // handle 5 is files_[0]
  std::vector<MadeFile> made_;   // files made and not yet given their name
  std::uint64_t written_total_ = 0;
  u16 psp_ = kFirstFreeSeg;
};

}  // namespace platform
