/*
 * Helpers that write a scene script, load it and look at the object tree it gives, linked by
 * firstChild and next.
 */
#include "support/SceneScripts.h"

#include <vector>

int countDescendants(const SceneObject& object)
{
    int count = 0;
    // Starts at the first child, so the object and its own siblings are not counted. Null links
    // are pushed too and skipped when popped.
    std::vector<const SceneObject*> pending{object.firstChild};
    while (!pending.empty()) {
        const SceneObject* next = pending.back();
        pending.pop_back();
        if (!next)
            continue;
        ++count;
        pending.push_back(next->next);
        pending.push_back(next->firstChild);
    }
    return count;
}

SceneObject* topLevel(const Scene& scene, int n)
{
    SceneObject* object = scene.root.rootCamera->firstChild;
    for (int i = 0; i < n && object; ++i)
        object = object->next;
    return object;
}

void loadScriptText(Scene& scene, const TempDir& dir, const std::string& text,
                    const std::string& file)
{
    scene.loadScript(dir.write(file, text));
}
