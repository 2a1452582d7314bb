#include "bind/elf_section.h"

#include <elf.h>

#include <cstring>

namespace quire::bind {

namespace {

template <typename T>
bool ReadAt(std::span<const uint8_t> file, std::size_t at, T& out) {
  if (at > file.size() || file.size() - at < sizeof(T)) return false;
  std::memcpy(&out, file.data() + at, sizeof(T));
  return true;
}

bool Overlaps(FileRange a, std::size_t offset, std::size_t size) {
  return a.offset < offset + size && offset < a.offset + a.size;
}

}  // namespace

std::optional<std::string> UnloadedRangeProblem(std::span<const uint8_t> file, FileRange range) {
  Elf64_Ehdr eh;
  if (!ReadAt(file, 0, eh)) return "the ELF header is cut short";
  if (Overlaps(range, 0, eh.e_ehsize)) return "it would overwrite the ELF header";
  if (eh.e_phentsize != sizeof(Elf64_Phdr))
    return "the program header entries have an unexpected size";
  if (Overlaps(range, eh.e_phoff, std::size_t{eh.e_phnum} * eh.e_phentsize)) {
    return "it would overwrite the program header table";
  }
  if (Overlaps(range, eh.e_shoff, std::size_t{eh.e_shnum} * eh.e_shentsize)) {
    return "it would overwrite the section header table";
  }
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!ReadAt(file, eh.e_phoff + i * sizeof(Elf64_Phdr), ph))
      return "the program header table is cut short";
    if (ph.p_type == PT_LOAD && range.offset >= ph.p_offset && range.size <= ph.p_filesz &&
        range.offset - ph.p_offset <= ph.p_filesz - range.size) {
      return std::nullopt;
    }
  }
  return "it lies in no segment that is loaded when the program runs";
}

std::variant<FileRange, std::string> FindElfSection(std::span<const uint8_t> file,
                                                    std::string_view name) {
  Elf64_Ehdr eh;
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
    return "not an ELF executable";
  if (file[EI_CLASS] != ELFCLASS64)
    return "not a 64-bit ELF file; only 64-bit little-endian readers are supported";
  if (file[EI_DATA] != ELFDATA2LSB)
    return "not a little-endian ELF file; only 64-bit little-endian readers are supported";
  if (!ReadAt(file, 0, eh)) return "the ELF header is cut short";
  if (eh.e_shoff == 0) return "the file has no section header table";
  if (eh.e_shentsize != sizeof(Elf64_Shdr))
    return "the section header entries have an unexpected size";

  Elf64_Shdr first;
  if (!ReadAt(file, eh.e_shoff, first))
    return "the section header table lies beyond the end of the file";
  // Files with very many sections keep the count and the name table's index
  // in the first entry.
  std::size_t count = eh.e_shnum != 0 ? eh.e_shnum : first.sh_size;
  std::size_t names_index = eh.e_shstrndx != SHN_XINDEX ? eh.e_shstrndx : first.sh_link;
  if (count == 0 || eh.e_shoff > file.size() ||
      (file.size() - eh.e_shoff) / sizeof(Elf64_Shdr) < count)
    return "the section header table lies beyond the end of the file";
  Elf64_Shdr names;
  if (names_index >= count || !ReadAt(file, eh.e_shoff + names_index * sizeof(Elf64_Shdr), names))
    return "the section name table is missing";
  if (names.sh_offset > file.size() || file.size() - names.sh_offset < names.sh_size)
    return "the section name table lies beyond the end of the file";

  for (std::size_t i = 0; i < count; ++i) {
    Elf64_Shdr sh;
    ReadAt(file, eh.e_shoff + i * sizeof(Elf64_Shdr), sh);
    if (sh.sh_name >= names.sh_size) continue;
    const char* start = reinterpret_cast<const char*>(file.data() + names.sh_offset + sh.sh_name);
    const std::size_t room = names.sh_size - sh.sh_name;
    const std::size_t length = strnlen(start, room);
    if (length == room || std::string_view(start, length) != name) continue;
    if (sh.sh_type == SHT_NOBITS)
      return "the section " + std::string(name) + " has no bytes in the file";
    if (sh.sh_offset > file.size() || file.size() - sh.sh_offset < sh.sh_size)
      return "the section " + std::string(name) + " lies beyond the end of the file";
    return FileRange{sh.sh_offset, sh.sh_size};
  }
  return "no " + std::string(name) + " section: this program is not a reader";
}

}  // namespace quire::bind
