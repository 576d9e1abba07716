/*
 * Copies the active camera's position in update, then draws walls and top as separate batches,
 * because no texture can be bound between glBegin and glEnd.
 */
#include "objects/Skybox.h"

#include <GL/gl.h>

#include "assets/Material.h"
#include "base/WordList.h"
#include "objects/BoxFaces.h"
#include "scene/Camera.h"

void Skybox::init()
{
    material = findMaterial("clouds");
    topMaterial = findMaterial("clouds");
}

void Skybox::update(const FrameClock&)
{
    if (activeCamera)
        position = activeCamera->position;
}

void Skybox::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    if (fields.wordCount >= 1)
        material = findMaterial(fields.wordAt(0));
    // A single field changes the walls only; the top keeps its earlier material.
    if (fields.wordCount >= 2)
        topMaterial = findMaterial(fields.wordAt(1));
}

void Skybox::draw()
{
    glDisable(GL_LIGHTING);
    if (material)
        material->apply();
    drawInvertedBoxWalls();
    if (topMaterial)
        topMaterial->apply();
    drawInvertedBoxTop();
}
