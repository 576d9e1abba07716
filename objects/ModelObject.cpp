#include "objects/ModelObject.h"

#include <GL/gl.h>

#include "assets/Material.h"
#include "base/ReaderNotes.h"
#include "base/WordList.h"

ModelObject::ModelObject()
{
    model.setFrame(0, 1, 0.0f);
    model.framesPerSecond = 25;
}

void ModelObject::init()
{
    material = findMaterial("blue");
    envMap = false;
}

void ModelObject::update(const FrameClock& clock)
{
    model.advance(clock.delta);
    followMapping();
}

// The model sends its own texture coordinates unless GL generates them;
// set here rather than in draw(), which may not change the object.
void ModelObject::followMapping()
{
    model.textured = !envMap;
}

void ModelObject::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    const int result = model.loadFile(fields.wordAt(0));
    if (result != Md3Model::loaded)
        noteHere([&] {
            return "model " + quoted(fields.wordAt(0)) +
                   (result == Md3Model::cannotOpen   ? " cannot be opened"
                    : result == Md3Model::pastBudget ? " does not fit the show's memory budget"
                                                     : " is no MD3 model the player reads") +
                   ": the line loads no model";
        });
    if (fields.wordCount >= 2)
        material = findMaterial(fields.wordAt(1));
    if (fields.wordCount >= 3)
        model.framesPerSecond = readWholeNumber(fields.wordAt(2));
    if (fields.wordCount >= 4)
        envMap = readWholeNumber(fields.wordAt(3)) != 0;
    followMapping();
}

void ModelObject::draw()
{
    if (material)
        material->apply();
    glPushMatrix();
    // Model (x, y, z) lands at (-x, z, -y): the file's z becomes up. The
    // mirror reverses the winding that face culling sees.
    glScalef(-1.0f, 1.0f, 1.0f);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    setSphereMapping(envMap);
    if (drawingShownFrame())
        model.draw();
    else
        model.leaveDrawnAttributes();
    if (envMap) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Sphere mapping makes GL generate the coordinates from the normals, so the
// model then sends none of its own (followMapping).
void ModelObject::setSphereMapping(bool on)
{
    if (!on)
        return;
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}
