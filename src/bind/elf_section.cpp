#include "bind/elf_section.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

#include "manuscript/image_locator.h"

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

std::optional<std::string> IdentProblem(std::span<const uint8_t> file) {
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
    return "not an ELF executable";
  if (file[EI_CLASS] != ELFCLASS64)
    return "not a 64-bit ELF file; only 64-bit little-endian readers are supported";
  if (file[EI_DATA] != ELFDATA2LSB)
    return "not a little-endian ELF file; only 64-bit little-endian readers are supported";
  return std::nullopt;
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
  if (auto problem = IdentProblem(file)) return *problem;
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

namespace {

namespace m = quire::manuscript;

// Pages of 4 KiB at least; a segment's own alignment where it asks more.
constexpr uint64_t kPage = 4096;
// The top of the user address space of x86-64 with 4-level page tables,
// which every kernel gives a program that asks for no more.
constexpr uint64_t kUserTop = uint64_t{1} << 47;

uint64_t RoundUp(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

struct ProgramHeaders {
  Elf64_Ehdr eh;
  std::vector<Elf64_Phdr> entries;
};

std::variant<ProgramHeaders, std::string> ReadProgramHeaders(std::span<const uint8_t> file) {
  if (auto problem = IdentProblem(file)) return *problem;
  ProgramHeaders p;
  if (!ReadAt(file, 0, p.eh)) return "the ELF header is cut short";
  if (p.eh.e_phoff == 0 || p.eh.e_phnum == 0) return "the file has no program header table";
  if (p.eh.e_phentsize != sizeof(Elf64_Phdr))
    return "the program header entries have an unexpected size";
  for (std::size_t i = 0; i < p.eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!ReadAt(file, p.eh.e_phoff + i * sizeof ph, ph))
      return "the program header table is cut short";
    if (ph.p_type == PT_LOAD && (ph.p_filesz > ph.p_memsz || ph.p_offset > file.size() ||
                                 file.size() - ph.p_offset < ph.p_filesz))
      return "a loaded segment lies beyond the end of the file: it is cut short";
    p.entries.push_back(ph);
  }
  return p;
}

// The address a loaded segment gives the file's bytes at [offset, offset + size).
std::optional<uint64_t> LoadedAddress(const ProgramHeaders& p, uint64_t offset, uint64_t size) {
  for (const Elf64_Phdr& ph : p.entries) {
    if (ph.p_type == PT_LOAD && offset >= ph.p_offset && size <= ph.p_filesz &&
        offset - ph.p_offset <= ph.p_filesz - size)
      return ph.p_vaddr + (offset - ph.p_offset);
  }
  return std::nullopt;
}

struct Locator {
  std::size_t offset = 0;  // in the file
  uint64_t address = 0;    // where the program sees it, before any load bias
  m::UnboundedImageLocator value{};
};

std::variant<Locator, std::string> ReadLocator(std::span<const uint8_t> file,
                                               const ProgramHeaders& p) {
  const std::string name(m::kLocatorSectionName);
  auto found = FindElfSection(file, name);
  if (auto* message = std::get_if<std::string>(&found)) {
    if (message->starts_with("no ")) {
      return "no " + name +
             " section: this reader was built before readers could carry an unbounded image; "
             "bind into a newer quire-unbound";
    }
    return *message;
  }
  const FileRange range = std::get<FileRange>(found);
  Locator l;
  if (range.size != sizeof l.value) {
    return "the " + name + " section is " + std::to_string(range.size) + " bytes, not " +
           std::to_string(sizeof l.value) + ": this reader was built for another layout";
  }
  const std::optional<uint64_t> address = LoadedAddress(p, range.offset, range.size);
  if (!address) return "the " + name + " section lies in no segment that is loaded";
  l.offset = range.offset;
  l.address = *address;
  ReadAt(file, range.offset, l.value);
  if (std::memcmp(l.value.signature, m::kLocatorSignature.data(), m::kLocatorSignatureSize) != 0)
    return "the " + name + " section holds no locator quire-bind knows";
  return l;
}

// The loaded segment that holds the image the locator names, by index.
std::variant<std::size_t, std::string> ImageSegment(const ProgramHeaders& p, const Locator& l) {
  const m::UnboundedImageLocator& v = l.value;
  if (v.image_size == 0) return "this reader carries no unbounded image";
  if (v.image_size > m::kMaxUnboundedImageSize || v.image_offset <= 0)
    return "the locator of its unbounded image is damaged";
  const uint64_t at = l.address + static_cast<uint64_t>(v.image_offset);
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    const Elf64_Phdr& ph = p.entries[i];
    if (ph.p_type == PT_LOAD && ph.p_vaddr == at && ph.p_filesz == v.image_size) return i;
  }
  return "no loaded segment holds the unbounded image its locator names";
}

// Whether the notes at `ph` include the GNU property note, which the loader
// reads (x86's IBT and shadow stack) when there is no PT_GNU_PROPERTY; a
// note that cannot be read counts as one, to keep it.
bool HoldsPropertyNote(std::span<const uint8_t> file, const Elf64_Phdr& ph) {
  const uint64_t align = ph.p_align == 8 ? 8 : 4;
  if (ph.p_offset > file.size() || file.size() - ph.p_offset < ph.p_filesz) return true;
  uint64_t at = 0;
  while (at < ph.p_filesz) {
    Elf64_Nhdr n;
    if (ph.p_filesz - at < sizeof n) return true;
    ReadAt(file, ph.p_offset + at, n);
    if (n.n_type == NT_GNU_PROPERTY_TYPE_0) return true;
    // As glibc steps through notes: the description and the next note each
    // start at the segment's alignment, which is 8 for the property notes.
    const uint64_t description = RoundUp(at + sizeof n + n.n_namesz, align);
    at = RoundUp(description + n.n_descsz, align);
  }
  return false;
}

// A PT_NOTE whose notes no running program needs, by index.
std::variant<std::size_t, std::string> NoteToTake(std::span<const uint8_t> file,
                                                  const ProgramHeaders& p) {
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    const Elf64_Phdr& note = p.entries[i];
    if (note.p_type != PT_NOTE || HoldsPropertyNote(file, note)) continue;
    const bool property =
        std::any_of(p.entries.begin(), p.entries.end(), [&](const Elf64_Phdr& ph) {
          return ph.p_type == PT_GNU_PROPERTY && ph.p_offset < note.p_offset + note.p_filesz &&
                 note.p_offset < ph.p_offset + ph.p_filesz;
        });
    if (!property) return i;
  }
  return "it has no program header to load an unbounded image with: quire-bind takes over the "
         "PT_NOTE of the build ID and ABI tag, and this file has none apart from its GNU "
         "properties; link the reader with its build ID note (the default)";
}

struct SectionHeaders {
  std::vector<Elf64_Shdr> entries;
  std::size_t names = 0;             // the section name table's index
  std::optional<std::size_t> image;  // the image's section's, once it has one
};

std::variant<SectionHeaders, std::string> ReadSectionHeaders(std::span<const uint8_t> file,
                                                             const Elf64_Ehdr& eh) {
  if (eh.e_shoff == 0) return "the file has no section header table";
  if (eh.e_shentsize != sizeof(Elf64_Shdr))
    return "the section header entries have an unexpected size";
  // A count or name table index kept in the first entry, as files with very
  // many sections have, leaves no room to add the image's.
  if (eh.e_shnum == 0 || eh.e_shnum + 1 >= SHN_LORESERVE)
    return "the file has too many sections to add the unbounded image's";
  if (eh.e_shstrndx >= eh.e_shnum) return "the section name table is missing";
  SectionHeaders s;
  s.names = eh.e_shstrndx;
  s.entries.resize(eh.e_shnum);
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    if (!ReadAt(file, eh.e_shoff + i * sizeof(Elf64_Shdr), s.entries[i]))
      return "the section header table lies beyond the end of the file";
  }
  const Elf64_Shdr& names = s.entries[s.names];
  if (names.sh_offset > file.size() || file.size() - names.sh_offset < names.sh_size ||
      names.sh_size > UINT32_MAX - kImageSectionName.size() - 1)
    return "the section name table lies beyond the end of the file";
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    const uint32_t at = s.entries[i].sh_name;
    if (at >= names.sh_size) continue;
    const char* start = reinterpret_cast<const char*>(file.data() + names.sh_offset + at);
    const std::size_t length = strnlen(start, names.sh_size - at);
    if (std::string_view(start, length) == kImageSectionName) s.image = i;
  }
  return s;
}

// The end of what the file holds apart from the image: headers, sections
// and every segment but the one at `skip`.
uint64_t EndOfContents(std::span<const uint8_t> file, const ProgramHeaders& p, std::size_t skip,
                       const SectionHeaders& s) {
  uint64_t end = p.eh.e_phoff + uint64_t{p.eh.e_phnum} * sizeof(Elf64_Phdr);
  end = std::max<uint64_t>(end, p.eh.e_shoff + uint64_t{p.eh.e_shnum} * p.eh.e_shentsize);
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    if (i != skip) end = std::max(end, p.entries[i].p_offset + p.entries[i].p_filesz);
  }
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    const Elf64_Shdr& sh = s.entries[i];
    if (i != s.image && sh.sh_type != SHT_NOBITS) end = std::max(end, sh.sh_offset + sh.sh_size);
  }
  return std::min<uint64_t>(end, file.size());
}

// Appends to `head` the section name table with the image's name added and
// a section header table with an entry for the image (filled in once it is
// placed), and points `eh` at them: strip keeps what lies in a section and
// drops what does not.
void AddImageSection(std::vector<uint8_t>& head, std::span<const uint8_t> file, SectionHeaders& s,
                     Elf64_Ehdr& eh) {
  Elf64_Shdr& names = s.entries[s.names];
  head.resize(RoundUp(head.size(), 8), 0);
  const uint64_t names_at = head.size();
  const auto old_names = file.subspan(names.sh_offset, names.sh_size);
  head.insert(head.end(), old_names.begin(), old_names.end());
  Elf64_Shdr image{};
  image.sh_name = static_cast<uint32_t>(names.sh_size);
  head.insert(head.end(), kImageSectionName.begin(), kImageSectionName.end());
  head.push_back(0);
  names.sh_offset = names_at;
  names.sh_size = head.size() - names_at;
  image.sh_type = SHT_PROGBITS;
  image.sh_flags = SHF_ALLOC;
  image.sh_addralign = kPage;
  s.image = s.entries.size();
  s.entries.push_back(image);
  head.resize(RoundUp(head.size(), 8), 0);
  eh.e_shoff = head.size();
  eh.e_shnum = static_cast<uint16_t>(s.entries.size());
  head.resize(head.size() + s.entries.size() * sizeof(Elf64_Shdr), 0);
}

// The image's program header, its place in the file and in memory.
std::variant<Elf64_Phdr, std::string> ImageHeader(const ProgramHeaders& p, std::size_t skip,
                                                  uint64_t file_end, uint64_t size) {
  uint64_t memory_end = 0;
  uint64_t align = kPage;
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    const Elf64_Phdr& ph = p.entries[i];
    if (i == skip || ph.p_type != PT_LOAD) continue;
    memory_end = std::max(memory_end, ph.p_vaddr + ph.p_memsz);
    if (ph.p_align > align && (ph.p_align & (ph.p_align - 1)) == 0) align = ph.p_align;
  }
  Elf64_Phdr ph{};
  ph.p_type = PT_LOAD;
  ph.p_flags = PF_R;
  ph.p_offset = RoundUp(file_end, kPage);
  // A page past the last segment's, so that nothing it grows into at its
  // end touches the image; the offset and the address agree modulo the
  // alignment, as the loader needs.
  ph.p_vaddr = RoundUp(memory_end + kPage, align) + ph.p_offset % align;
  ph.p_paddr = ph.p_vaddr;
  ph.p_filesz = ph.p_memsz = size;
  ph.p_align = align;
  if (memory_end >= kUserTop || ph.p_vaddr > kUserTop || kUserTop - ph.p_vaddr < size) {
    return "an image of " + std::to_string(size) +
           " bytes would lie beyond the address space of a 64-bit program";
  }
  return ph;
}

// The loaded segment of an image whose locator was set to none, found by
// the image's section, which still names it.
std::optional<std::size_t> SetAsideImageSegment(const ProgramHeaders& p, const SectionHeaders& s) {
  if (!s.image) return std::nullopt;
  const Elf64_Shdr& section = s.entries[*s.image];
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    const Elf64_Phdr& ph = p.entries[i];
    if (ph.p_type == PT_LOAD && ph.p_offset == section.sh_offset && ph.p_vaddr == section.sh_addr &&
        ph.p_filesz == section.sh_size && ph.p_filesz != 0)
      return i;
  }
  return std::nullopt;
}

// The reader without the image it carries: what lay after the image (the
// section names and headers of a reader stripped after binding) moves down
// by whole pages, so that every alignment holds, and the headers that point
// there move with it.
std::variant<std::vector<uint8_t>, std::string> ContentsWithoutImage(
    std::span<const uint8_t> reader, ProgramHeaders& p, SectionHeaders& s, std::size_t index) {
  const uint64_t start = p.entries[index].p_offset;
  const uint64_t end = start + p.entries[index].p_filesz;
  const uint64_t shift = (end - start) / kPage * kPage;
  bool sound = true;
  const auto move = [&](uint64_t& offset, uint64_t size) {
    if (offset >= end) {
      offset -= shift;
    } else if (offset + size > start) {
      sound = false;
    }
  };
  move(p.eh.e_shoff, s.entries.size() * sizeof(Elf64_Shdr));
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    if (i != s.image && s.entries[i].sh_type != SHT_NOBITS)
      move(s.entries[i].sh_offset, s.entries[i].sh_size);
  }
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    const Elf64_Phdr& ph = p.entries[i];
    if (i != index && ph.p_filesz != 0 && ph.p_offset + ph.p_filesz > start) sound = false;
  }
  if (!sound) {
    return "a segment or section of it lies inside or after its unbounded image, so the image "
           "cannot be replaced; bind into a copy of quire-unbound";
  }
  std::vector<uint8_t> rest(reader.begin(), reader.begin() + static_cast<std::ptrdiff_t>(start));
  rest.resize(end - shift, 0);
  rest.insert(rest.end(), reader.begin() + static_cast<std::ptrdiff_t>(end), reader.end());
  return rest;
}

// Writes the program header table into `head` with the image's segment in
// place of the entry at `index`, after the last loaded segment, so that
// loaded segments stay in the order of their addresses.
void PlaceImage(std::vector<uint8_t>& head, ProgramHeaders& p, std::size_t index,
                const Elf64_Phdr& image) {
  p.entries.erase(p.entries.begin() + static_cast<std::ptrdiff_t>(index));
  auto last_load = std::find_if(p.entries.rbegin(), p.entries.rend(),
                                [](const Elf64_Phdr& ph) { return ph.p_type == PT_LOAD; });
  p.entries.insert(last_load.base(), image);
  std::memcpy(head.data() + p.eh.e_phoff, p.entries.data(), p.entries.size() * sizeof image);
}

}  // namespace

std::variant<std::vector<uint8_t>, std::string> ReaderHeadForUnboundedImage(
    std::span<const uint8_t> reader, uint64_t image_size) {
  if (image_size == 0) return "the unbounded image is empty";
  if (image_size > m::kMaxUnboundedImageSize) {
    return "the unbounded image is " + std::to_string(image_size) + " bytes, more than the " +
           std::to_string(m::kMaxUnboundedImageSize) + " a reader takes";
  }
  auto headers = ReadProgramHeaders(reader);
  if (auto* message = std::get_if<std::string>(&headers)) return *message;
  ProgramHeaders& p = std::get<ProgramHeaders>(headers);
  auto located = ReadLocator(reader, p);
  if (auto* message = std::get_if<std::string>(&located)) return *message;
  Locator& l = std::get<Locator>(located);

  auto sections_read = ReadSectionHeaders(reader, p.eh);
  if (auto* message = std::get_if<std::string>(&sections_read)) return *message;
  SectionHeaders& sections = std::get<SectionHeaders>(sections_read);
  // An image a classic bind set aside (its locator's size 0) still holds
  // the segment that was the note: it is replaced, as a carried one is.
  const std::optional<std::size_t> set_aside =
      l.value.image_size == 0 ? SetAsideImageSegment(p, sections) : std::nullopt;
  const bool rebinding = l.value.image_size != 0 || set_aside;
  auto taken = l.value.image_size != 0 ? ImageSegment(p, l)
               : set_aside             ? std::variant<std::size_t, std::string>(*set_aside)
                                       : NoteToTake(reader, p);
  if (auto* message = std::get_if<std::string>(&taken)) return *message;
  const std::size_t index = std::get<std::size_t>(taken);
  auto contents = rebinding ? ContentsWithoutImage(reader, p, sections, index)
                            : std::vector<uint8_t>(reader.begin(), reader.end());
  if (auto* message = std::get_if<std::string>(&contents)) return *message;
  const std::vector<uint8_t>& base = std::get<std::vector<uint8_t>>(contents);
  const uint64_t file_end = EndOfContents(base, p, index, sections);

  std::vector<uint8_t> head(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(file_end));
  if (!sections.image) AddImageSection(head, base, sections, p.eh);
  auto header = ImageHeader(p, index, head.size(), image_size);
  if (auto* message = std::get_if<std::string>(&header)) return *message;
  const Elf64_Phdr image = std::get<Elf64_Phdr>(header);
  head.resize(image.p_offset, 0);
  const uint64_t section_table_end = p.eh.e_shoff + sections.entries.size() * sizeof(Elf64_Shdr);
  if (p.eh.e_phoff + p.entries.size() * sizeof image > head.size() ||
      section_table_end > head.size() || l.offset + sizeof l.value > head.size())
    return "its header tables or its locator lie where its unbounded image was";
  PlaceImage(head, p, index, image);
  Elf64_Shdr& section = sections.entries[*sections.image];
  section.sh_addr = image.p_vaddr;
  section.sh_offset = image.p_offset;
  section.sh_size = image.p_filesz;
  std::memcpy(head.data(), &p.eh, sizeof p.eh);
  std::memcpy(head.data() + p.eh.e_shoff, sections.entries.data(),
              sections.entries.size() * sizeof section);
  l.value.image_offset = static_cast<int64_t>(image.p_vaddr - l.address);
  l.value.image_size = image_size;
  std::memcpy(head.data() + l.offset, &l.value, sizeof l.value);
  return head;
}

std::variant<std::vector<uint8_t>, std::string> WriteReaderWithUnboundedImage(
    std::span<const uint8_t> reader, std::span<const uint8_t> image) {
  auto head = ReaderHeadForUnboundedImage(reader, image.size());
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&head))
    bytes->insert(bytes->end(), image.begin(), image.end());
  return head;
}

std::variant<FileRange, std::string> FindUnboundedImage(std::span<const uint8_t> reader) {
  auto headers = ReadProgramHeaders(reader);
  if (auto* message = std::get_if<std::string>(&headers)) return *message;
  const ProgramHeaders& p = std::get<ProgramHeaders>(headers);
  auto located = ReadLocator(reader, p);
  if (auto* message = std::get_if<std::string>(&located)) return *message;
  auto segment = ImageSegment(p, std::get<Locator>(located));
  if (auto* message = std::get_if<std::string>(&segment)) return *message;
  const Elf64_Phdr& ph = p.entries[std::get<std::size_t>(segment)];
  return FileRange{ph.p_offset, ph.p_filesz};
}

}  // namespace quire::bind
