// The materials file: records of ten comma-separated fields closed by ";",
// read one character at a time. Line feeds are invisible everywhere, so a
// record may be spread over lines however the author likes; nothing else is
// trimmed, quoted or commented.
#include <GL/gl.h>

#include <cstdio>

#include "assets/Material.h"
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

// Reader state for one file. The pending values A and B are shared by the
// wrap and the filter fields and carry over from record to record.
class MaterialsRead {
public:
    explicit MaterialsRead(Material& head) : current(&head), last(&head)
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
    }

private:
    void endField()
    {
        actOnField();
        ++position;
        field.clear();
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
        current->alpha = readNumber(field);
        field.clear();
        position = 0;
        ++records;
        Material* added = new Material;
        // The newest node is always the tail: link it there directly instead
        // of walking the list for every record.
        last->append(added);
        last = added;
        current = added;
    }

    Material* current;
    Material* last;
    std::string field;
    size_t position = 0;
    size_t records = 0;
    GLenum pendingA = 0;
    GLenum pendingB = 0;
};

}  // namespace

void readMaterials(Material& head, const std::string& path)
{
    TextFile file;
    if (!file.open(path))
        return;
    MaterialsRead read(head);
    for (int character = file.get(); character != EOF; character = file.get()) {
        if (character == '\n')
            continue;
        if (character == '\r') {
            // The carriage return of a CR LF line end belongs to the line end.
            const int following = file.get();
            if (following == '\n')
                continue;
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
}
