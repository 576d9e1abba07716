// The materials file: records of ten comma-separated fields closed by ";",
// read one character at a time. Line feeds are invisible everywhere, so a
// record may be spread over lines however the author likes; nothing else is
// trimmed, quoted or commented.
#include <GL/gl.h>

#include <cstdio>

#include "assets/Material.h"
#include "base/ReaderNotes.h"
#include "base/TextFile.h"
#include "base/WordList.h"

namespace {

// A field keeps at most this many characters; the rest of it is dropped.
constexpr size_t maxFieldChars = 255;
// Records read from one file. Every ";" makes a whole material with its
// texture, so a file of a few megabytes of semicolons would otherwise cost
// gigabytes; a real show names a few dozen materials at most.
constexpr size_t maxMaterials = 4096;

struct Keyword {
    const char* text;
    GLenum value;
};

const Keyword wrapKeywords[] = {
    {"GL_REPEAT", GL_REPEAT},
    {"GL_CLAMP", GL_CLAMP},
    {"GL_CLAMP_TO_EDGE", GL_CLAMP_TO_EDGE},
};

const Keyword minFilterKeywords[] = {
    {"GL_LINEAR", GL_LINEAR},
    {"GL_NEAREST", GL_NEAREST},
    {"GL_LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
    {"GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
    {"GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
    {"GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
};

const Keyword magFilterKeywords[] = {
    {"GL_NEAREST", GL_NEAREST},
    {"GL_LINEAR", GL_LINEAR},
};

// Overwrites `pending` when `text` is one of the keywords; an unknown text
// leaves it holding whatever an earlier field put there.
template <size_t N>
void matchKeyword(const Keyword (&keywords)[N], const std::string& text, GLenum& pending)
{
    for (const Keyword& keyword : keywords) {
        if (text == keyword.text) {
            pending = keyword.value;
            return;
        }
    }
}

// Keyword of a wrap mode or filter value, for notes.
std::string keywordText(GLenum value)
{
    for (const Keyword& keyword : wrapKeywords) {
        if (keyword.value == value)
            return keyword.text;
    }
    for (const Keyword& keyword : minFilterKeywords) {
        if (keyword.value == value)
            return keyword.text;
    }
    return std::to_string(value);
}

template <size_t N>
bool isKeyword(const Keyword (&keywords)[N], const std::string& text)
{
    for (const Keyword& keyword : keywords) {
        if (text == keyword.text)
            return true;
    }
    return false;
}

// Reader state for one file. The pending values A and B are shared by the
// wrap and the filter fields and carry over from record to record.
class MaterialsRead {
public:
    explicit MaterialsRead(Material& first) : head(first), current(&first), last(&first)
    {
        while (last->next)
            last = last->next;
    }

    // True once maxMaterials records are complete: the next character would
    // start one more.
    bool full() const { return records == maxMaterials; }

    void feed(char character)
    {
        if (character == ',')
            endField();
        else if (character == ';')
            endRecord();
        else if (field.size() < maxFieldChars)
            field.push_back(character);
        else if (ReaderNotes* notes = installedNotes(); notes && !fieldCutNoted)
            noteFieldCut(*notes);
    }

    // Notes what a record left unfinished at the end of the file.
    void noteUnfinishedRecord(ReaderNotes& notes) const
    {
        if (position > 0 || field.find_first_not_of(" \t\r") != std::string::npos)
            notes.addHere("the file ends inside a record (no closing \";\"): fields "
                          "up to its last \",\" are applied, the rest is dropped");
    }

private:
    void endField()
    {
        ReaderNotes* notes = installedNotes();
        if (notes)
            noteField(*notes);
        actOnField();
        if (notes && (position == 3 || position == 5))
            noteKeywordOutcome(*notes);
        ++position;
        field.clear();
        fieldCutNoted = false;
    }

    void actOnField()
    {
        Texture& texture = current->texture;
        switch (position) {
        case 0:
            current->name = field;
            break;
        case 1:
            texture.loadImage(field);
            break;
        case 2:
            matchKeyword(wrapKeywords, field, pendingA);
            break;
        case 3:
            matchKeyword(wrapKeywords, field, pendingB);
            texture.setWrap(pendingA, pendingB);
            break;
        case 4:
            matchKeyword(minFilterKeywords, field, pendingA);
            break;
        case 5:
            matchKeyword(magFilterKeywords, field, pendingB);
            texture.setFilters(pendingA, pendingB);
            texture.upload();
            break;
        case 6:
            current->red = readNumber(field);
            break;
        case 7:
            current->green = readNumber(field);
            break;
        case 8:
            current->blue = readNumber(field);
            break;
        default:
            break;
        }
    }

    // The text closed by ";" is always the alpha value. A fresh node is
    // appended at once, so a file ending on a complete record leaves one
    // unfilled node at the tail.
    void endRecord()
    {
        if (ReaderNotes* notes = installedNotes())
            noteRecordEnd(*notes);
        current->alpha = readNumber(field);
        field.clear();
        fieldCutNoted = false;
        position = 0;
        ++records;
        Material* added = new Material;
        // The newest node is always the tail: link it there directly instead
        // of walking the list for every record.
        last->append(added);
        last = added;
        current = added;
    }

    void noteFieldCut(ReaderNotes& notes)
    {
        notes.addHere("field longer than " + std::to_string(maxFieldChars) +
                      " characters: the rest of it is dropped");
        fieldCutNoted = true;
    }

    // Notes on a field ended by ",", before the reader acts on it.
    void noteField(ReaderNotes& notes)
    {
        if (position == 2 || position == 4)
            pairFirst = field;
        if (position == 0)
            noteName(notes);
        else if (position == 2 || position == 3)
            unknownKeyword[position - 2] = !isKeyword(wrapKeywords, field);
        else if (position == 4)
            unknownKeyword[0] = !isKeyword(minFilterKeywords, field);
        else if (position == 5)
            unknownKeyword[1] = !isKeyword(magFilterKeywords, field);
        else if (position >= 6 && position <= 8)
            noteNumber(notes);
    }

    void noteName(ReaderNotes& notes)
    {
        if (field.find_first_of(" \t\r") != std::string::npos)
            notes.addHere("material name " + quoted(field) +
                          " holds blanks: no script word can name it");
        if (const Material* earlier = head.lookup(field))
            notes.addHere("a material named " + quoted(field) + " is defined on line " +
                          std::to_string(notes.sourceOf(earlier).line) +
                          ": lookups find that one, never this");
        else
            notes.recordSource(current);
    }

    void noteNumber(ReaderNotes& notes)
    {
        const std::string note = numberWordNote(field);
        if (!note.empty())
            notes.addHere(note);
    }

    // After the second field of a wrap or filter pair: what each unknown
    // keyword of the pair left the texture with.
    void noteKeywordOutcome(ReaderNotes& notes)
    {
        const bool wraps = position == 3;
        const Texture& texture = current->texture;
        const GLenum used[2] = {wraps ? texture.wrapS : texture.minFilter,
                                wraps ? texture.wrapT : texture.magFilter};
        const char* what[2] = {wraps ? "wrap mode along s" : "minification filter",
                               wraps ? "wrap mode along t" : "magnification filter"};
        for (int k = 0; k < 2; ++k) {
            if (unknownKeyword[k])
                notes.addHere(quoted(k == 0 ? pairFirst : field) + " is no " + what[k] +
                              ": the texture uses " + keywordText(used[k]));
        }
        unknownKeyword[0] = unknownKeyword[1] = false;
    }

    void noteRecordEnd(ReaderNotes& notes)
    {
        const size_t fieldCount = position + 1;
        if (fieldCount < 10)
            notes.addHere(
                "record of " + std::to_string(fieldCount) + " fields, not ten: " + quoted(field) +
                " is read as alpha" +
                (position <= 5 ? ", and the texture is never made (the material draws with the "
                                 "last texture bound)"
                               : ""));
        else if (fieldCount > 10)
            notes.addHere("record of " + std::to_string(fieldCount) +
                          " fields, not ten: fields 10 to " + std::to_string(fieldCount - 1) +
                          " are ignored and the last is read as alpha");
        noteNumber(notes);
    }

    Material& head;
    Material* current;
    Material* last;
    std::string field;
    size_t position = 0;
    size_t records = 0;
    GLenum pendingA = 0;
    GLenum pendingB = 0;
    // Notes only.
    bool fieldCutNoted = false;
    bool unknownKeyword[2] = {false, false};  // fields of the pair being read
    std::string pairFirst;  // text of the pair's first field
};

}  // namespace

void readMaterials(Material& head, const std::string& path)
{
    TextFile file;
    if (!file.open(path)) {
        if (ReaderNotes* notes = installedNotes())
            notes->add(path, 0, "the materials file cannot be read: every material "
                                "lookup gives one empty material");
        return;
    }
    NotedFile noted(path);
    int32_t line = 1;
    noted.atLine(line);
    MaterialsRead read(head);
    for (int character = file.get(); character != EOF; character = file.get()) {
        if (character == '\n') {
            noted.atLine(++line);
            continue;
        }
        if (character == '\r') {
            // The carriage return of a CR LF line end belongs to the line end.
            const int following = file.get();
            if (following == '\n') {
                noted.atLine(++line);
                continue;
            }
            if (following != EOF)
                file.unget();
        }
        if (read.full()) {
            std::fprintf(stderr, "%s: more than %zu materials; the rest is not read\n",
                         path.c_str(), maxMaterials);
            return;
        }
        read.feed(static_cast<char>(character));
    }
    if (ReaderNotes* notes = installedNotes())
        read.noteUnfinishedRecord(*notes);
}
