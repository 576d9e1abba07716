/*
 * Picks the material by name in init, load and sync, each choice replacing the last; init also
 * switches spinning on.
 */
#include "objects/BoxObject.h"

#include "assets/Material.h"

void BoxObject::init()
{
    material = findMaterial("clouds");
    position.z = -3.0f;
    rotating = true;
}

void BoxObject::load(const std::string& argument)
{
    material = findMaterial(argument);
}

void BoxObject::sync(int32_t n)
{
    if (n == 0)
        material = findMaterial("clouds");
    else if (n == 1)
        material = findMaterial("blue");
}
