#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "hostio/files.h"

namespace platform {

using pc::Regs;

bool is_plain_83_name(std::string_view name) {
  auto legal = [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
  };
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  if (!std::all_of(base.begin(), base.end(), legal) || !std::all_of(ext.begin(), ext.end(), legal)) return false;
  // Device names reach a device whatever the extension, never a file.
  std::string upper(base);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (auto d : kDevices)
    if (upper == d) return false;
  return true;
}

namespace {
std::string host_name(std::string_view dos_name) {
  std::string s(dos_name);
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

Dos::Dos(pc::Machine& m, DosConfig config) : m_(m), cpu_(m), config_(std::move(config)) {}

Dos::~Dos() {
  for (auto& f : files_)
    if (f.fd >= 0) ::close(f.fd);
  made_.clear();  // before the folder they are in is closed
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void Dos::release_files(bool terminated) {
  for (auto& f : files_) {
    if (f.fd < 0) continue;
    if (terminated) ::fsync(f.fd);
    else forget(f.name);
    ::close(f.fd);
  }
  files_.clear();
  for (auto& m : made_) m.file.name_as(m.name, hostio::Existing::replace);
  made_.clear();
}

std::vector<Dos::MadeFile>::iterator Dos::made(const std::string& host_name) {
  return std::find_if(made_.begin(), made_.end(), [&](const MadeFile& m) { return m.name == host_name; });
}

bool Dos::forget(const std::string& host_name) {
  const auto it = made(host_name);
  if (it == made_.end()) return false;
  made_.erase(it);
  return true;
}

int Dos::host_dir() {
  if (dir_fd_ < 0) dir_fd_ = ::open(config_.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dir_fd_;
}

void Dos::power_on() {
  const u8 iret = 0xCF;
  m_.write8(pc::linear(kKernelSeg, 0x0100), iret);
  m_.map_code({kKernelSeg, 0x0100}, [this](Regs& r) { int21(r); });
  m_.set_vector(0x21, {kKernelSeg, 0x0100});
}

std::string Dos::read_asciiz(u16 seg, u16 off) {
  std::string s;
  for (u16 i = 0; i < 128; ++i) {
    const u8 c = m_.read8(pc::linear(seg, static_cast<u16>(off + i)));
    if (c == 0) return s;
    s.push_back(static_cast<char>(c));
  }
  return {};  // not terminated within a DOS path's length: no name at all
}

void Dos::output_byte(u8 b) {
  if (b == 0x07) {
    // The bell goes to the console, whose driver hands it to the video BIOS.
    Regs r;
    r.set_ax(0x0E07);
    m_.software_interrupt(0x10, r);
    return;
  }
  m_.host().stdout_byte(b);
}

u8 Dos::run(const Executable& exe) {
  const u32 image_paras = static_cast<u32>((exe.image.size() + 15) / 16);
  const u32 top = m_.conventional_top() >> 4;
  psp_ = kFirstFreeSeg;
  const u32 load = psp_ + 0x10u;
  if (load + image_paras + exe.min_extra > top) {
    const char* msg = "Program too big to fit in memory\r\n";
    for (const char* p = msg; *p; ++p) m_.host().stdout_byte(static_cast<u8>(*p));
    return 1;
  }
  // The memory block: the image and as much beyond it as the header asks for and there is.
  const u32 block_end = std::min<u32>(top, load + image_paras + exe.max_extra);
  // Program segment prefix: INT 20h at 0, the segment past the program's memory block at 2, an
  // empty command tail at 80h.
  for (u16 i = 0; i < 0x100; ++i) m_.write8(pc::linear(psp_, i), 0);
  m_.write8(pc::linear(psp_, 0), 0xCD);
  m_.write8(pc::linear(psp_, 1), 0x20);
  m_.write16(pc::linear(psp_, 2), static_cast<u16>(block_end));
  m_.write8(pc::linear(psp_, 0x81), 0x0D);
  for (size_t i = 0; i < exe.image.size(); ++i)
    m_.write8(pc::linear(static_cast<u16>(load), 0) + static_cast<u32>(i), exe.image[i]);
  for (u16 off : exe.relocations) {
    const u32 at = pc::linear(static_cast<u16>(load), 0) + off;
    m_.write16(at, static_cast<u16>(m_.read16(at) + load));
  }
  for (const auto& entry : exe.code) {
    const Executable::Routine routine = entry.second;
    m_.map_code({static_cast<u16>(load), entry.first}, [this, routine](Regs& r) { routine(cpu_, r); });
  }

  Regs r;
  r.cs = static_cast<u16>(load);
  r.ds = r.es = psp_;
  r.ss = static_cast<u16>(load + exe.stack_segment);
  r.sp = exe.stack_pointer;
  u8 code = 0;
  try {
    m_.jump_far({static_cast<u16>(load), exe.entry}, r);
    code = 0;  // a program that returns from its entry ends as INT 20h does
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (...) {
    release_files(false);
    throw;
  }
  release_files(true);
  return code;
}

void Dos::int21(Regs& r) {
  auto fail = [&r](u16 err) {
    r.set_ax(err);
    r.set_carry(true);
  };
  auto ok = [&r] { r.set_carry(false); };
  // DOS enables interrupts while it works.
  m_.sti();
  switch (r.ah()) {
    case 0x02: output_byte(r.dl()); break;
    case 0x09: {
      for (u16 off = r.dx();; ++off) {
        const u8 c = m_.read8(pc::linear(r.ds, off));
        if (c == '$') break;
        output_byte(c);
      }
      r.set_al('$');
      break;
    }
    case 0x25: m_.set_vector(r.al(), {r.ds, r.dx()}); break;
    case 0x30:
      r.set_ax(0x1606);
      r.set_bx(0);
      r.set_cx(0);
      break;  // reports version 6.22
    case 0x35: {
      const pc::FarPtr v = m_.vector(r.al());
      r.es = v.seg;
      r.set_bx(v.off);
      break;
    }
    case 0x3C: {  // create or truncate
      const std::string name = read_asciiz(r.ds, r.dx());
      if (!is_plain_83_name(name)) return fail(dos_error::kPathNotFound);
      if (host_dir() < 0) return fail(dos_error::kPathNotFound);
      const auto free_slot = std::find_if(files_.begin(), files_.end(), [](const OpenFile& f) { return f.fd < 0; });
      if (free_slot == files_.end() && files_.size() >= 15) return fail(dos_error::kTooManyOpenFiles);
      // The new file replaces whatever has the name only when it is given the name, so nothing
      // already there is written through; and only a regular file ever gives way: a link, FIFO,
      // device or folder of that name is refused now.
      const std::string host = host_name(name);
      if (hostio::not_regular(host_dir(), host)) return fail(dos_error::kAccessDenied);
      hostio::NewFile file;
      if (!file.make(host_dir())) return fail(dos_error::kAccessDenied);
      const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return fail(dos_error::kTooManyOpenFiles);
      forget(host);  // created again: the one made before is emptied, as it were
      made_.push_back({host, std::move(file)});
      const size_t slot = free_slot == files_.end() ? files_.size() : static_cast<size_t>(free_slot - files_.begin());
      if (slot == files_.size()) files_.emplace_back();
      files_[slot] = {fd, host};
      r.set_ax(static_cast<u16>(5 + slot));
      ok();
      break;
    }
    case 0x3E: {
      const u16 h = r.bx();
      if (h < 5 || h - 5u >= files_.size() || files_[h - 5].fd < 0) return fail(dos_error::kInvalidHandle);
      // Closing flushes the file to the disk, so that a rename that follows never puts an empty
      // file in place of a good one after a power cut.
      const bool flushed = ::fsync(files_[h - 5].fd) == 0;
      const int rc = ::close(files_[h - 5].fd) == 0 && flushed ? 0 : -1;
      files_[h - 5].fd = -1;
      while (!files_.empty() && files_.back().fd < 0) files_.pop_back();
      if (rc != 0) return fail(dos_error::kAccessDenied);
      ok();
      break;
    }
    case 0x40: {
      const u16 h = r.bx();
      const u16 count = r.cx();
      if (h == 1 || h == 2) {
        for (u16 i = 0; i < count; ++i) output_byte(m_.read8(pc::linear(r.ds, static_cast<u16>(r.dx() + i))));
        r.set_ax(count);
        ok();
        break;
      }
      if (h < 5 || h - 5u >= files_.size() || files_[h - 5].fd < 0) return fail(dos_error::kInvalidHandle);
      std::vector<u8> buf(count);
      for (u16 i = 0; i < count; ++i) buf[i] = m_.read8(pc::linear(r.ds, static_cast<u16>(r.dx() + i)));
      size_t n = count;
      if (config_.disk_free)
        n = static_cast<size_t>(
            std::min<std::uint64_t>(n, *config_.disk_free - std::min(*config_.disk_free, written_total_)));
      size_t done = 0;
      while (done < n) {
        const ssize_t w = ::write(files_[h - 5].fd, buf.data() + done, n - done);
        if (w < 0) {
          if (errno == EINTR) continue;
          if (done == 0) return fail(dos_error::kAccessDenied);
          break;
        }
        done += static_cast<size_t>(w);
      }
      written_total_ += done;
      // A full disk is not an error to DOS: the count written says what happened.
      r.set_ax(static_cast<u16>(done));
      ok();
      break;
    }
    case 0x41: {
      const std::string name = read_asciiz(r.ds, r.dx());
      if (!is_plain_83_name(name)) return fail(dos_error::kPathNotFound);
      if (host_dir() < 0) return fail(dos_error::kPathNotFound);
      // A file the program made and never named is the one it means: dropped, and the host's
      // file of that name, if any, is not the program's to delete.
      if (forget(host_name(name))) return ok();
      // As with rename, only regular files go: a link, FIFO, device or folder stays put.
      if (hostio::not_regular(host_dir(), host_name(name))) return fail(dos_error::kAccessDenied);
      if (::unlinkat(host_dir(), host_name(name).c_str(), 0) != 0)
        return fail(errno == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied);
      ok();
      break;
    }
    case 0x4C: throw ProgramExit{r.al()};
    case 0x56: {
      // Rename within the current directory. Unless set to refuse as DOS does, an existing target
      // is replaced in one step, as the host's rename does, so that a program can put a finished
      // file in place of an older one without a moment in which neither exists.
      const std::string from = read_asciiz(r.ds, r.dx());
      const std::string to = read_asciiz(r.es, r.di());
      if (!is_plain_83_name(from) || !is_plain_83_name(to)) return fail(dos_error::kPathNotFound);
      if (host_dir() < 0) return fail(dos_error::kPathNotFound);
      const std::string old_name = host_name(from), new_name = host_name(to);
      // Only regular files are renamed and replaced: a link, FIFO, device or folder stays put.
      if (hostio::not_regular(host_dir(), old_name) || hostio::not_regular(host_dir(), new_name))
        return fail(dos_error::kAccessDenied);
      struct stat st;
      if (config_.rename_refuses_existing &&
          (made(new_name) != made_.end() || ::fstatat(host_dir(), new_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0))
        return fail(dos_error::kAccessDenied);
      if (const auto it = made(old_name); it != made_.end()) {
        // A file the program made appears now, under its new name, complete.
        const auto existing = config_.rename_refuses_existing ? hostio::Existing::keep : hostio::Existing::replace;
        if (!it->file.name_as(new_name, existing)) return fail(dos_error::kAccessDenied);
        made_.erase(it);
      } else {
        if (::renameat(host_dir(), old_name.c_str(), host_dir(), new_name.c_str()) != 0)
          return fail(errno == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied);
        hostio::sync_folder(host_dir());
      }
      forget(new_name);  // the program's own unnamed file of the new name, replaced
      ok();
      break;
    }
    default: fail(dos_error::kInvalidFunction); break;
  }
}

}  // namespace platform
