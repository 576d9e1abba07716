// The scene script language: reads a scene script into a Scene.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/LineReader.h"
#include "base/WordList.h"
#include "scene/CurvePath.h"
#include "script/ObjectFactory.h"
#include "script/Scene.h"

namespace {

// One read takes at most this many characters of a line (a 256-byte buffer).
constexpr size_t maxScriptLineChars = 254;

// "on sync N": an integer read like atoi; a number that does not fit in an
// int reads as -1, which names no list.
long syncNumber(const std::string& word)
{
    errno = 0;
    const long value = std::strtol(word.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return -1;
    return value;
}

enum class Truth { False, True, Unknown };

// "1"/"t" true, "0"/"f" false, judged by the first character only.
Truth booleanWord(const std::string& word)
{
    const char first = word.empty() ? '\0' : word[0];
    if (first == '1' || first == 't')
        return Truth::True;
    if (first == '0' || first == 'f')
        return Truth::False;
    return Truth::Unknown;
}

// "looping" knows only "t" and "f".
Truth loopingWord(const std::string& word)
{
    const char first = word.empty() ? '\0' : word[0];
    if (first == 't')
        return Truth::True;
    if (first == 'f')
        return Truth::False;
    return Truth::Unknown;
}

// State of one read of one file; nothing of it survives the read.
class ScriptRead {
public:
    explicit ScriptRead(Scene& target) : scene(target) {}
    void runLine(const std::string& line);

private:
    using Command = void (ScriptRead::*)();
    struct Keyword {
        const char* text;
        Command command;
    };
    static const Keyword keywords[];

    const std::string& word(int i) const { return words.wordAt(i); }
    SceneAction action(ActionOp opcode) const;
    // Appends to the current list; with no list chosen (before the first "on"
    // line, or after an "on sync" with a number outside 0..255) it is dropped.
    void append(SceneAction action);
    void appendValues(ActionOp opcode);
    void appendFlag(ActionOp opcode, Truth truth);
    void appendOwnedVector(ActionOp opcode);

    void on();
    void newObject();
    void end();
    void select();
    void jump() { appendValues(ActionOp::Jump); }
    void speed() { appendValues(ActionOp::Speed); }
    void lookAt();
    void rotation() { appendValues(ActionOp::Rotation); }
    void rotate() { appendValues(ActionOp::Rotate); }
    void rotating() { appendFlag(ActionOp::Rotating, booleanWord(word(1))); }
    void position() { appendValues(ActionOp::Position); }
    void syncValue() { appendValues(ActionOp::Sync); }
    void curve();
    void looping() { appendFlag(ActionOp::Looping, loopingWord(word(1))); }
    void enabled() { appendFlag(ActionOp::Enabled, booleanWord(word(1))); }
    void visable() { appendFlag(ActionOp::Visible, booleanWord(word(1))); }
    void moving() { appendFlag(ActionOp::Moving, booleanWord(word(1))); }
    void load();
    void scale();
    void minScale() { appendOwnedVector(ActionOp::MinScale); }
    void maxScale() { appendOwnedVector(ActionOp::MaxScale); }
    void scaleSpeed() { appendOwnedVector(ActionOp::ScaleSpeed); }

    Scene& scene;
    WordList words;
    ActionList* currentList = nullptr;
    SceneObject* currentObject = nullptr;
    long depth = 0;  // open "new" blocks; surplus "end new" lines drive it below 0
};

// Compared in this order; at most one matches.
const ScriptRead::Keyword ScriptRead::keywords[] = {
    {"on", &ScriptRead::on},
    {"new", &ScriptRead::newObject},
    {"end", &ScriptRead::end},
    {"select", &ScriptRead::select},
    {"jump", &ScriptRead::jump},
    {"speed", &ScriptRead::speed},
    {"lookat", &ScriptRead::lookAt},
    {"rotation", &ScriptRead::rotation},
    {"rotate", &ScriptRead::rotate},
    {"rotating", &ScriptRead::rotating},
    {"position", &ScriptRead::position},
    {"sync", &ScriptRead::syncValue},
    {"curve", &ScriptRead::curve},
    {"looping", &ScriptRead::looping},
    {"enabled", &ScriptRead::enabled},
    {"visable", &ScriptRead::visable},
    {"moving", &ScriptRead::moving},
    {"load", &ScriptRead::load},
    {"scale", &ScriptRead::scale},
    {"minscale", &ScriptRead::minScale},
    {"maxscale", &ScriptRead::maxScale},
    {"scalespeed", &ScriptRead::scaleSpeed},
};

void ScriptRead::runLine(const std::string& line)
{
    if (!line.empty() && line[0] == '\n')
        return;
    words.splitWords(line);
    for (const Keyword& keyword : keywords) {
        if (word(0) == keyword.text) {
            (this->*keyword.command)();
            return;
        }
    }
}

SceneAction ScriptRead::action(ActionOp opcode) const
{
    SceneAction made;
    made.opcode = opcode;
    return made;
}

void ScriptRead::append(SceneAction made)
{
    if (currentList)
        currentList->appendAction(std::move(made));
}

void ScriptRead::appendValues(ActionOp opcode)
{
    SceneAction made = action(opcode);
    for (int i = 0; i < 3; ++i)
        made.values[i] = readNumber(word(i + 1));
    append(std::move(made));
}

void ScriptRead::appendFlag(ActionOp opcode, Truth truth)
{
    if (truth == Truth::Unknown)
        return;
    SceneAction made = action(opcode);
    made.flag = truth == Truth::True;
    append(std::move(made));
}

void ScriptRead::appendOwnedVector(ActionOp opcode)
{
    SceneAction made = action(opcode);
    made.ownedVector = std::make_unique<Vector3>(
        Vector3{readNumber(word(1)), readNumber(word(2)), readNumber(word(3))});
    made.vectorRef = made.ownedVector.get();
    append(std::move(made));
}

void ScriptRead::on()
{
    if (word(1) == "load") {
        scene.onLoad.clearActions();
        currentList = &scene.onLoad;
    } else if (word(1) == "sync") {
        const long n = syncNumber(word(2));
        if (n >= 0 && n < Scene::syncListCount) {
            scene.onSync[n].clearActions();
            currentList = &scene.onSync[n];
        } else {
            currentList = nullptr;
        }
    }
}

void ScriptRead::newObject()
{
    SceneObject* object = createObject(word(1), word(2));
    const bool madeNew = object != activeCamera;
    if (madeNew) {
        if (depth == 0)
            scene.root.addObject(object);
        else if (currentObject)
            currentObject->addChild(object);
        else
            scene.root.keepLoose(object);
    }
    SceneAction made = action(ActionOp::Select);
    made.target = object;
    append(std::move(made));
    currentObject = object;
    ++depth;
}

void ScriptRead::end()
{
    if (word(1) != "new")
        return;
    --depth;
    if (currentObject && currentObject->parent())
        currentObject = currentObject->parent();
}

void ScriptRead::select()
{
    SceneAction made = action(ActionOp::Select);
    made.target = scene.root.findObject(word(1));
    append(std::move(made));
}

void ScriptRead::lookAt()
{
    SceneAction made = action(ActionOp::LookAt);
    if (word(1) != "none") {
        SceneObject* target = scene.root.findObject(word(1));
        made.vectorRef = target ? &target->position : nullptr;
    }
    append(std::move(made));
}

void ScriptRead::curve()
{
    SceneAction made = action(ActionOp::Curve);
    if (word(1) != "none")
        made.curve = loadCurveFile(word(1));
    append(std::move(made));
}

void ScriptRead::load()
{
    if (!currentObject)
        return;
    currentObject->load(word(1));
    std::printf("%s\n", word(1).c_str());
}

void ScriptRead::scale()
{
    if (word(1) == "none")
        append(action(ActionOp::Scale));
    else
        appendOwnedVector(ActionOp::Scale);
}

}  // namespace

int Scene::loadScript(const std::string& path)
{
    LineReader reader(maxScriptLineChars);
    if (!reader.open(path))
        return 0;

    forgetObjectsAndActions();
    root.clearObjects();

    ScriptRead read(*this);
    std::string line;
    while (reader.nextLine(line))
        read.runLine(line);

    onLoad.runActions();
    return 0;
}
