/*
 * Multiplies in a view matrix whose turn order differs from SceneObject's z, y, x.
 */
#include "scene/Camera.h"

#include <GL/gl.h>

void Camera::applyTransform()
{
    glRotatef(-rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(-rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(-rotation.y, 0.0f, 1.0f, 0.0f);
    glTranslatef(-position.x, -position.y, -position.z);
}
