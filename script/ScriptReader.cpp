// The scene script language: reads a scene script into a Scene.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "base/LineReader.h"
#include "base/MemoryBudget.h"
#include "base/ReaderNotes.h"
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
    // strtol sets errno on overflow but does not reset it on success, so an older ERANGE would be
    // taken for this word's. A word without digits reads as 0: "on sync abc" chooses list 0, while
    // "on sync 99999999999" gives -1.
    errno = 0;
    const long value = std::strtol(word.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return -1;
    return value;
}

// Unknown is kept apart from False so that appendFlag can drop the line and leave the property as
// it was.
enum class Truth { False, True, Unknown };

// "1"/"t" true, "0"/"f" false, judged by the first character only.
Truth booleanWord(const std::string& word)
{
    // "10" and "tomato" both read as true; "True" and "yes" are Unknown, as capitals are not
    // accepted.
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
    // So "looping 1" adds no action, although "moving 1" does.
    const char first = word.empty() ? '\0' : word[0];
    if (first == 't')
        return Truth::True;
    if (first == 'f')
        return Truth::False;
    return Truth::Unknown;
}

// The words a boolean reads as intended; any other word that passes is
// judged by its first character alone.
bool plainBooleanWord(const std::string& word, bool looping)
{
    if (word == "t" || word == "f" || word == "true" || word == "false")
        return true;
    return !looping && (word == "1" || word == "0");
}

// A word that strtol reads whole (blanks before it aside) and that has digits.
bool plainWholeNumber(const std::string& word)
{
    // strtol leaves `end` at the start when it finds no number and at the terminator when nothing
    // follows it: "12" passes, "12x" and an empty word fail.
    const char* start = word.c_str();
    char* end = nullptr;
    std::strtol(start, &end, 10);
    return end != start && *end == '\0';
}

// State of one read of one file; nothing of it survives the read.
class ScriptRead {
public:
    ScriptRead(Scene& target, const std::string& scriptPath) : scene(target), path(scriptPath) {}
    void runLine(const std::string& line);

private:
    using Command = void (ScriptRead::*)();
    // Pairs a keyword with the member function that handles its line; runLine calls it with no
    // arguments, and the handler takes its operands from `words`.
    struct Keyword {
        const char* text;
        Command command;
    };
    static const Keyword keywords[];

    const std::string& word(int i) const { return words.wordAt(i); }
    SceneAction action(ActionOp opcode) const;
    // Appends to the current list; with no list chosen (before the first "on"
    // line, or after an "on sync" with a number outside 0..255) it is dropped.
    void append(SceneAction action, bool noteIfDropped = true);
    // Appends an action with the first `count` words after the keyword as
    // numbers (the rest of its three values read too, and are not used).
    void appendValues(ActionOp opcode, int count);
    void appendFlag(ActionOp opcode, Truth truth);
    void appendOwnedVector(ActionOp opcode);

    void on();
    void newObject();
    bool withinBudget(SceneObject*& object);
    void end();
    void select();
    void jump() { appendValues(ActionOp::Jump, 1); }
    void speed() { appendValues(ActionOp::Speed, 1); }
    void lookAt();
    void rotation() { appendValues(ActionOp::Rotation, 3); }
    void rotate() { appendValues(ActionOp::Rotate, 3); }
    void rotating() { appendFlag(ActionOp::Rotating, booleanWord(word(1))); }
    void position() { appendValues(ActionOp::Position, 3); }
    // Not the same as "on sync N": a line "sync 5" adds an action that calls sync(5) on the target
    // when its list runs.
    void syncValue() { appendValues(ActionOp::Sync, 1); }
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

    // Notes, made only while a sink is installed.
    void noteUnknownKeyword(ReaderNotes& notes) const;
    void noteNumbers(ReaderNotes& notes, int count) const;
    void noteBoolean(ReaderNotes& notes, Truth truth, bool looping) const;
    void noteNameMiss(ReaderNotes& notes, const char* command) const;
    void noteDepth(ReaderNotes& notes, const SceneObject& object);
    void noteDroppedAction(ReaderNotes& notes) const;

    Scene& scene;
    // A reference, so the caller's string must outlive this object; readScript's parameter does.
    const std::string& path;
    WordList words;
    // Points into `scene`, whose lists are members and keep their addresses for the whole read.
    ActionList* currentList = nullptr;
    // Parent for a nested "new" and receiver of "load". It follows the blocks while the file is
    // read, whereas actionTarget follows the Select actions while a list runs.
    SceneObject* currentObject = nullptr;
    long depth = 0;  // open "new" blocks; surplus "end new" lines drive it below 0
    bool listChosenOnce = false;  // an "on load" or "on sync N" line came before
    int32_t glLevels = -1;  // draw levels on GL's matrix stack, once asked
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
    // Blank lines stop here, so they are neither split nor reported as unknown keywords.
    if (!line.empty() && line[0] == '\n')
        return;
    // Handlers read their operands from this split, with the keyword as word 0, so it must come
    // before the dispatch and hold until the handler returns.
    words.splitWords(line);
    for (const Keyword& keyword : keywords) {
        // Whole words are compared, so "rotate" does not catch "rotating" and the order of the
        // table does not change the result.
        if (word(0) == keyword.text) {
            (this->*keyword.command)();
            return;
        }
    }
    // An unmatched line changes nothing in the scene, which is what lets free text serve as
    // comments in a script.
    if (ReaderNotes* notes = installedNotes())
        noteUnknownKeyword(*notes);
}

SceneAction ScriptRead::action(ActionOp opcode) const
{
    SceneAction made;
    made.opcode = opcode;
    return made;
}

void ScriptRead::append(SceneAction made, bool noteIfDropped)
{
    // An action holds a unique_ptr and can only be moved. When it is dropped instead, its vector
    // is freed with `made` on return.
    if (currentList)
        currentList->appendAction(std::move(made));
    else if (ReaderNotes* notes = installedNotes(); notes && noteIfDropped)
        noteDroppedAction(*notes);
}

void ScriptRead::appendValues(ActionOp opcode, int count)
{
    if (ReaderNotes* notes = installedNotes())
        noteNumbers(*notes, count);
    SceneAction made = action(opcode);
    // All three are filled whatever `count` is; for jump, speed and sync, applyTo looks at
    // values[0] alone.
    for (int i = 0; i < 3; ++i)
        made.values[i] = readNumber(word(i + 1));
    append(std::move(made));
}

void ScriptRead::appendFlag(ActionOp opcode, Truth truth)
{
    if (ReaderNotes* notes = installedNotes())
        noteBoolean(*notes, truth, opcode == ActionOp::Looping);
    // Adds no action at all, so "moving maybe" leaves the object's flag as it was instead of
    // turning it off.
    if (truth == Truth::Unknown)
        return;
    SceneAction made = action(opcode);
    made.flag = truth == Truth::True;
    append(std::move(made));
}

void ScriptRead::appendOwnedVector(ActionOp opcode)
{
    if (ReaderNotes* notes = installedNotes())
        noteNumbers(*notes, 3);
    SceneAction made = action(opcode);
    // The vector sits on the heap because the action is moved into the list, and moved again when
    // the list grows. Only the unique_ptr travels, so the address stored in vectorRef stays right.
    made.ownedVector = std::make_unique<Vector3>(
        Vector3{readNumber(word(1)), readNumber(word(2)), readNumber(word(3))});
    made.vectorRef = made.ownedVector.get();
    append(std::move(made));
}

// Chooses the list that later lines append to. The choice lasts until another "on load" or "on
// sync" line; "end new" does not change it.
void ScriptRead::on()
{
    if (word(1) == "load") {
        // Choosing a list empties it, so a repeated block replaces the earlier one's actions
        // instead of adding to them. Objects the earlier block made stay in the tree.
        scene.onLoad.clearActions();
        currentList = &scene.onLoad;
        listChosenOnce = true;
    } else if (word(1) == "sync") {
        const long n = syncNumber(word(2));
        if (ReaderNotes* notes = installedNotes(); notes && !plainWholeNumber(word(2)))
            notes->addHere(quoted(word(2)) + " is not a plain sync number: it reads as " +
                           std::to_string(n));
        // Checked before indexing: 0 and 255 are the first and last lists, while 256 and the -1
        // from syncNumber take the other branch.
        if (n >= 0 && n < Scene::syncListCount) {
            scene.onSync[n].clearActions();
            currentList = &scene.onSync[n];
            if (ReaderNotes* notes = installedNotes())
                notes->recordSource(currentList);
        } else {
            // Without this the actions that follow would join the list chosen before.
            currentList = nullptr;
            noteHere([&] {
                return "sync number " + std::to_string(n) +
                       " is outside 0 to 255: the actions that follow go to no list";
            });
        }
        listChosenOnce = true;
    } else {
        // currentList is kept here, so after a line such as "on start" the actions still go to the
        // list chosen earlier.
        noteHere([&] {
            return quoted("on " + word(1)) +
                   " chooses no list (only \"on load\" and \"on sync N\" do): the line does "
                   "nothing";
        });
    }
}

// Past the show's budget a "new" line makes nothing, as one of an unknown
// type does: its block stays open and acts on the scene's camera.
bool ScriptRead::withinBudget(SceneObject*& object)
{
    // Asked before the object is linked into a tree or chain, so a refused one can be deleted with
    // no link left to it. `object` is passed by reference so that newObject carries on with the
    // camera.
    if (object->enterBudget())
        return true;
    delete object;
    object = activeCamera;
    showBudget.reportRefusal(path, "its objects past that are not made");
    return false;
}

// Makes and links the object at once, while the file is being read, even inside an "on sync"
// block. What waits for the list to run is the Select appended below and the property actions
// after it.
void ScriptRead::newObject()
{
    SceneObject* object = createObject(word(1), word(2));
    // createObject returns activeCamera for an unknown type, so this comparison must come before
    // withinBudget, which would otherwise test the camera and might delete it.
    const bool knownType = object != activeCamera;
    const bool madeNew = knownType && withinBudget(object);
    if (madeNew) {
        // Depth 0 means a top-level object; otherwise the parent is currentObject. If the file
        // begins with a stray "end new", depth is -1 and currentObject null, so the next "new"
        // makes a loose object and brings depth back to 0.
        if (depth == 0)
            scene.root.addObject(object);
        else if (currentObject)
            currentObject->addChild(object);
        else
            scene.root.keepLoose(object);
    }
    if (ReaderNotes* notes = installedNotes()) {
        if (!knownType)
            notes->addHere("unknown object type " + quoted(word(1)) +
                           ": no object is made, and the lines of its block act on the "
                           "scene's camera");
        else if (!madeNew)
            notes->addHere(showBudget.refusalReason() + " in the show: no object is made, "
                           "and the lines of its block act on the scene's camera");
        else if (depth != 0 && !currentObject)
            notes->addHere("object " + quoted(word(2)) +
                           " is linked nowhere (surplus \"end new\" lines above): it is "
                           "never updated or drawn");
        else
            noteDepth(*notes, *object);
    }
    // Appended even when nothing was made. The block's actions then go to the camera instead of
    // the object selected before the block.
    SceneAction made = action(ActionOp::Select);
    made.target = object;
    // The object is made all the same; actions after it are noted themselves.
    append(std::move(made), false);
    // Both are updated whether or not an object was made, so that the block's own "end new" has
    // something to close.
    currentObject = object;
    ++depth;
}

// Steps back to the enclosing block for later "new" and "load" lines. It appends no Select, so
// actions after "end new" still act on the object selected last.
void ScriptRead::end()
{
    if (word(1) != "new") {
        noteHere([&] {
            return quoted("end " + word(1)) +
                   " closes nothing (only \"end new\" does): the line does nothing";
        });
        return;
    }
    if (depth <= 0)
        noteHere([] { return "\"end new\" without an open \"new\" block"; });
    --depth;
    // For a top-level object the parent is the root camera. An object without a parent stays
    // current, so this step never makes currentObject null.
    if (currentObject && currentObject->parent())
        currentObject = currentObject->parent();
}

void ScriptRead::select()
{
    if (ReaderNotes* notes = installedNotes())
        noteNameMiss(*notes, "select");
    SceneAction made = action(ActionOp::Select);
    // The name is looked up now and only the pointer is stored, so an object made further down the
    // script is not found.
    made.target = scene.root.findObject(word(1));
    append(std::move(made));
}

// "lookat none" appends an action with a null vectorRef, which makes the object look at nothing
// when it runs.
void ScriptRead::lookAt()
{
    SceneAction made = action(ActionOp::LookAt);
    if (word(1) != "none") {
        if (ReaderNotes* notes = installedNotes())
            noteNameMiss(*notes, "lookat");
        SceneObject* target = scene.root.findObject(word(1));
        // The address is stored, not the coordinates, so the looking object follows its target as
        // it moves. This is why forgetObjectsAndActions has to clear lookAt. The target is null
        // when the name is missed and no camera is active.
        made.vectorRef = target ? &target->position : nullptr;
    }
    append(std::move(made));
}

void ScriptRead::curve()
{
    SceneAction made = action(ActionOp::Curve);
    // The curve file is loaded during the read, not when the action runs. With "none" the pointer
    // stays null, and the action takes the object's curve away while still setting curveOrigin.
    if (word(1) != "none")
        made.curve = loadCurveFile(word(1));
    append(std::move(made));
}

void ScriptRead::load()
{
    // "load" works at once on currentObject and appends no action, so it needs no chosen list and
    // is not repeated when a list runs again.
    if (!currentObject) {
        noteHere([] {
            return "\"load\" before any \"new\" line: there is no object to load into, so the "
                   "line does nothing";
        });
        return;
    }
    currentObject->load(word(1));
    std::printf("%s\n", word(1).c_str());
}

void ScriptRead::scale()
{
    // Leaves vectorRef null, so the action detaches the object from its scale vector. applyTo
    // stores a null for Scale but skips it for the other three.
    if (word(1) == "none")
        append(action(ActionOp::Scale));
    else
        appendOwnedVector(ActionOp::Scale);
}

void ScriptRead::noteUnknownKeyword(ReaderNotes& notes) const
{
    const std::string& first = word(0);
    if (!looksLikeKeyword(first))
        return;  // a comment
    std::string lower = first;
    // tolower is undefined for negative values, so bytes above 127 go through unsigned char first.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // runLine has already failed to match the word as written, so a match in lower case means that
    // only capitals were wrong, as in "LookAt".
    const bool keywordInCapitals = std::any_of(
        std::begin(keywords), std::end(keywords),
        [&](const Keyword& keyword) { return lower == keyword.text; });
    std::string hint;
    if (first == "visible")
        hint = " (the player spells it \"visable\")";
    else if (keywordInCapitals)
        hint = " (keywords are lower case)";
    notes.addHere("unknown keyword " + quoted(first) + hint + ": the line does nothing");
}

void ScriptRead::noteNumbers(ReaderNotes& notes, int count) const
{
    // The keyword is counted in wordCount, so "rotation 90" gives 1 of 3 numbers and words 2 and 3
    // are the missing ones.
    const int given = words.wordCount - 1;
    if (given < count) {
        // A missing number reads a word of the line itself; that matters only
        // when the word is a number, as the keyword reads as 0.
        std::string read;
        bool wrappedToNumber = false;
        for (int i = 1; i <= count; ++i) {
            read += (i > 1 ? ", " : "") + numberText(readNumber(word(i)));
            wrappedToNumber = wrappedToNumber || (i > given && readNumber(word(i)) != 0.0f);
        }
        if (wrappedToNumber)
            notes.addHere(quoted(word(0)) + " has " + std::to_string(given) + " of its " +
                          std::to_string(count) +
                          " numbers: the missing ones read as words of the line, giving (" + read +
                          ")");
    }
    // Checks only words that are present and used: for "jump 1 2" the count is 1, so the 2 is not
    // looked at.
    for (int i = 1; i <= std::min(given, count); ++i) {
        const std::string note = numberWordNote(word(i));
        if (!note.empty())
            notes.addHere(note);
    }
}

// Separates words that stop the line from words that merely read oddly: "visable maybe" does
// nothing, "visable tru" works as true but is noted, and "visable true" passes in silence.
void ScriptRead::noteBoolean(ReaderNotes& notes, Truth truth, bool looping) const
{
    const std::string& value = word(1);
    const char* takes = looping ? "t or f" : "1, t, 0 or f";
    if (truth == Truth::Unknown)
        notes.addHere(quoted(value) + " is no boolean for " + quoted(word(0)) +
                      " (its first character must be " + takes + "): the line does nothing");
    else if (!plainBooleanWord(value, looping))
        notes.addHere(quoted(value) + " reads as " + (truth == Truth::True ? "true" : "false") +
                      " (only its first character counts)");
}

void ScriptRead::noteNameMiss(ReaderNotes& notes, const char* command) const
{
    // Searches the tree directly, because findObject answers a miss with activeCamera and would
    // hide it.
    if (!scene.root.rootCamera->findByName(word(1)))
        notes.addHere(std::string("\"") + command + "\" finds no object named " +
                      quoted(word(1)) + " made above in this scene: it falls back to the camera");
}

void ScriptRead::noteDepth(ReaderNotes& notes, const SceneObject& object)
{
    // Levels of the draw walk: the root camera's is the first.
    int32_t level = 1;
    // Counts one level for each ancestor: a top-level object has only the root camera above it and
    // is at level 2.
    for (const SceneObject* above = object.parent(); above; above = above->parent())
        ++level;
    // Asked at most once per read while the answer is not negative; -1 marks it as not asked yet.
    if (glLevels < 0)
        glLevels = drawLevelsOnGlStack();
    // Equality keeps it to one note for a deep branch: with 30 levels on the stack, an object at
    // level 31 is noted and its children at 32 are not.
    if (level == glLevels + 1)
        notes.addHere("object " + quoted(word(2)) + " is nested " + std::to_string(level) +
                      " levels deep (the camera's counted): GL's model-view stack holds " +
                      std::to_string(glLevels) +
                      " for a scene, so from here down the player keeps each matrix in memory "
                      "and reads it back from GL every frame");
}

void ScriptRead::noteDroppedAction(ReaderNotes& notes) const
{
    // currentList is null in both cases, so listChosenOnce is what tells a bad sync number from a
    // script that has chosen nothing yet.
    notes.addHere(listChosenOnce
                      ? "the \"on sync\" line above names no list: this action is dropped"
                      : "action before the first \"on load\" or \"on sync N\" line: it belongs "
                        "to no list and is dropped");
}

}  // namespace

int Scene::loadScript(const std::string& path)
{
    if (!readScript(path)) {
        noteHere([&] {
            return "scene script " + quoted(path) +
                   " cannot be read: the scene stays as it is (empty when new)";
        });
        return 0;
    }
    // Runs once the whole file has been read, so all objects exist by then. The "on sync" lists
    // wait for runSync, and one without a Select starts with the object selected last.
    onLoad.runActions();
    return 0;
}

bool Scene::readScript(const std::string& path)
{
    LineReader reader(maxScriptLineChars);
    // Opened before anything is destroyed, so a failure here costs the scene nothing.
    if (!reader.open(path))
        return false;

    // Must come before clearObjects: it walks the old objects to learn which addresses are about
    // to go, and clears the pointers to them while that storage still exists.
    forgetObjectsAndActions();
    root.clearObjects();

    // Made afresh for each file, so block depth, chosen list and current object do not carry over
    // from an earlier script.
    ScriptRead read(*this, path);
    std::string line;
    // A line longer than the reader's limit arrives in pieces, and each piece is run as a line of
    // its own, with its first word taken as the keyword.
    while (reader.nextLine(line))
        read.runLine(line);
    return true;
}
