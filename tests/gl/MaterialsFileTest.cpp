/*
 * Writes short material scripts to a scratch folder, has readMaterials turn them into a doubly
 * linked list of Material nodes, and compares the nodes with what the records should give. A table
 * of scripts covers complete, short, overlong and broken records, and single tests cover long
 * fields, name lookup and a missing file. The remaining tests go through the global
 * materialLibrary, which is cleared around them because they share it, and check how findMaterial
 * falls back and which GL state apply sets.
 */
#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/Material.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

// What one node of the list should hold after the read.
struct NodeExpectation {
    // No value means the node was never named, which differs from an empty name.
    std::optional<std::string> name;
    float rgba[4];
    GLenum wrapS, wrapT, minFilter, magFilter;
    // Whether the texture has a GL name. This is independent of hasPixels: a record whose picture
    // can't be loaded is uploaded without pixels, and one that stops after six fields has pixels
    // but no upload.
    bool uploaded;
    bool hasPixels;
};

struct MaterialsCase {
    const char* title;
    const char* text;  // "IMG" is a loadable picture, written with "\"
    // The whole list in order, head first. A finished record leaves an empty node after it, so one
    // record needs two entries here.
    std::vector<NodeExpectation> nodes;
};

std::ostream& operator<<(std::ostream& out, const MaterialsCase& c)
{
    return out << c.title;
}

constexpr GLenum clamp = GL_CLAMP, repeat = GL_REPEAT, linear = GL_LINEAR, nearest = GL_NEAREST;
// A node no record has written to: the tail after the last finished record, or the head when the
// file is empty.
const NodeExpectation unfilled{std::nullopt, {0, 0, 0, 0}, clamp, clamp, linear, linear, false,
                               false};

std::string replaceImage(std::string text)
{
    // Each search starts again from the beginning, and the loop ends because the inserted path has
    // "img" in small letters, which the case-sensitive search doesn't match.
    for (size_t at = text.find("IMG"); at != std::string::npos; at = text.find("IMG"))
        text.replace(at, 3, "img\\tex.png");
    return text;
}

// Materials are read in a scratch folder holding img/tex.png, into a list
// headed by a local node.
class MaterialsFile : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        std::ifstream picture(std::string(TEST_DATA_DIR) + "/png/good/rgb8_4x3.png",
                              std::ios::binary);
        scratch.write("img/tex.png", std::string(std::istreambuf_iterator<char>(picture), {}));
    }

    void read(Material& head, const std::string& text)
    {
        scratch.write("materials.ksc", replaceImage(text));
        // The script names its picture relative to the scratch folder, so that folder has to be
        // the working directory while the materials are read.
        WorkingDirectory inScratch(scratch.path());
        readMaterials(head, "materials.ksc");
    }

    TempDir scratch;
};

class MaterialsFileCases : public MaterialsFile,
                           public ::testing::WithParamInterface<MaterialsCase> {};

TEST_P(MaterialsFileCases, FillTheListAsTheRecordsSay)
{
    Material head;
    read(head, GetParam().text);
    const Material* node = &head;
    // The list and the expectations advance together. The null check comes first in the body
    // because both the checks and the step to the next node dereference it.
    for (size_t i = 0; i < GetParam().nodes.size(); ++i, node = node->next) {
        ASSERT_NE(node, nullptr) << "node " << i;
        const NodeExpectation& expected = GetParam().nodes[i];
        EXPECT_EQ(node->name, expected.name) << "node " << i;
        EXPECT_FLOAT_EQ(node->red, expected.rgba[0]) << "node " << i;
        EXPECT_FLOAT_EQ(node->green, expected.rgba[1]) << "node " << i;
        EXPECT_FLOAT_EQ(node->blue, expected.rgba[2]) << "node " << i;
        EXPECT_FLOAT_EQ(node->alpha, expected.rgba[3]) << "node " << i;
        EXPECT_EQ(node->texture.wrapS, expected.wrapS) << "node " << i;
        EXPECT_EQ(node->texture.wrapT, expected.wrapT) << "node " << i;
        EXPECT_EQ(node->texture.minFilter, expected.minFilter) << "node " << i;
        EXPECT_EQ(node->texture.magFilter, expected.magFilter) << "node " << i;
        EXPECT_EQ(node->texture.textureName != 0, expected.uploaded) << "node " << i;
        EXPECT_EQ(node->texture.hasPixels(), expected.hasPixels) << "node " << i;
        // Links must agree in both directions; the last node has no successor to check.
        if (node->next) {
            EXPECT_EQ(node->next->prev, node);
        }
    }
    // After the loop the node is the successor of the last expected one, so anything but null
    // means the list is too long.
    EXPECT_EQ(node, nullptr) << "more nodes than expected";
}

// Some results are easy to misread. A blank after a comma belongs to the field, so " GL_REPEAT"
// matches nothing and gives clamp, while " 1" still reads as a number. Six fields set the wrap
// modes and load the picture, but filters stay linear and nothing is uploaded. An eleventh field
// replaces alpha: 0.4 then 0.9 gives 0.9. Unknown wrap names fall back to clamp, but unknown
// filter names keep the previous record's filters. In the unfinished record the single GL_REPEAT
// has no effect on the node, and no empty node follows.
INSTANTIATE_TEST_SUITE_P(Records, MaterialsFileCases, ::testing::Values(
    MaterialsCase{"complete record",
        "wall,IMG,GL_REPEAT,GL_REPEAT,GL_LINEAR_MIPMAP_LINEAR,GL_LINEAR,1,0.5,0.25,0.75;",
        {{"wall", {1, 0.5f, 0.25f, 0.75f}, repeat, repeat, GL_LINEAR_MIPMAP_LINEAR, linear, true,
          true},
         unfilled}},
    MaterialsCase{"blank after each comma",
        "wall, IMG, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 1, 1, 1, 1;",
        {{"wall", {1, 1, 1, 1}, clamp, clamp, linear, linear, true, false}, unfilled}},
    MaterialsCase{"six fields",
        "six,IMG,GL_REPEAT,GL_REPEAT,GL_NEAREST,GL_NEAREST;",
        {{"six", {0, 0, 0, 0}, repeat, repeat, linear, linear, false, true}, unfilled}},
    MaterialsCase{"eleven fields",
        "e,IMG,GL_CLAMP,GL_REPEAT,GL_NEAREST,GL_NEAREST,0.1,0.2,0.3,0.4,0.9;",
        {{"e", {0.1f, 0.2f, 0.3f, 0.9f}, clamp, repeat, nearest, nearest, true, true}, unfilled}},
    MaterialsCase{"line breaks inside fields",
        "na\nme,img\\t\r\nex.png,GL_REP\nEAT,GL_REPEAT,GL_NEAREST,GL_NEAREST,0.\n5,1,1,1;\n",
        {{"name", {0.5f, 1, 1, 1}, repeat, repeat, nearest, nearest, true, true}, unfilled}},
    MaterialsCase{"lone carriage return is text",
        "a\rb,x,y,z,u,v,1,1,1,1;",
        {{"a\rb", {1, 1, 1, 1}, clamp, clamp, linear, linear, true, false}, unfilled}},
    MaterialsCase{"pending filter carries over",
        "a,IMG,GL_REPEAT,GL_REPEAT,GL_NEAREST,GL_NEAREST,1,1,1,1;"
        "b,IMG,bad,bad,bad,bad,1,1,1,1;",
        {{"a", {1, 1, 1, 1}, repeat, repeat, nearest, nearest, true, true},
         {"b", {1, 1, 1, 1}, clamp, clamp, nearest, nearest, true, true},
         unfilled}},
    MaterialsCase{"unfinished last record",
        "a,x,GL_CLAMP,GL_CLAMP,GL_LINEAR,GL_LINEAR,1,1,1,1;tail,IMG,GL_REPEAT,left over",
        {{"a", {1, 1, 1, 1}, clamp, clamp, linear, linear, true, false},
         {"tail", {0, 0, 0, 0}, clamp, clamp, linear, linear, false, true}}},
    MaterialsCase{"numbers read like atof",
        "n,x,a,b,c,d, 2.5e-1xyz,abc,-1,.5;",
        {{"n", {0.25f, 0, -1, 0.5f}, clamp, clamp, linear, linear, true, false}, unfilled}},
    MaterialsCase{"empty file", "", {unfilled}}));

TEST_F(MaterialsFile, OverlongFieldIsCutAt255Characters)
{
    // The 300 characters lose their last 45, and the record is still read under the shortened
    // name.
    Material head;
    read(head, std::string(300, 'n') + ",x,a,b,c,d,1,1,1,1;");
    ASSERT_TRUE(head.name);
    EXPECT_EQ(*head.name, std::string(255, 'n'));
}

TEST_F(MaterialsFile, ThreeRecordsMakeFourNodesAndEachNameFindsItsRecord)
{
    Material head;
    read(head,
         "one,x,a,b,c,d,0.1,0,0,1;two,x,a,b,c,d,0.2,0,0,1;three,x,a,b,c,d,0.3,0,0,1;");
    int count = 0;
    for (const Material* node = &head; node; node = node->next)
        ++count;
    // Three finished records plus the empty node after the last one.
    EXPECT_EQ(count, 4);
    EXPECT_FLOAT_EQ(head.lookup("one")->red, 0.1f);
    EXPECT_FLOAT_EQ(head.lookup("two")->red, 0.2f);
    EXPECT_FLOAT_EQ(head.lookup("three")->red, 0.3f);
    // Unlike findMaterial, lookup reports an unknown name with null.
    EXPECT_EQ(head.lookup("four"), nullptr);
}

TEST_F(MaterialsFile, MissingFileLeavesTheHeadEmpty)
{
    Material head;
    WorkingDirectory inScratch(scratch.path());
    // The scratch folder holds only the picture here, so the path leads to no file.
    readMaterials(head, "data\\materials.ksc");
    EXPECT_FALSE(head.name);
    EXPECT_EQ(head.next, nullptr);
    EXPECT_EQ(head.texture.textureName, 0u);
}

// The program-wide library: findMaterial falls back to the file's first
// material for any name it does not hold.
class MaterialLibrary : public MaterialsFile {
protected:
    // The library outlives the test, so materials left in it would be found by later tests.
    void TearDown() override { materialLibrary.clear(); }
};

TEST_F(MaterialLibrary, FindMaterialFallsBackToTheFirstMaterial)
{
    materialLibrary.clear();
    scratch.write("data/materials.ksc",
                  "dup,x,a,b,c,d,1,0,0,1;dup,x,a,b,c,d,0,1,0,1;Blue,x,a,b,c,d,0,0,1,1;");
    {
        WorkingDirectory inScratch(scratch.path());
        loadMaterials("data\\materials.ksc");
    }
    // Of two equal names the first wins. Here it is also the head, the same node a miss returns,
    // so the next checks use other names.
    EXPECT_EQ(findMaterial("dup"), &materialLibrary);
    EXPECT_FLOAT_EQ(findMaterial("Blue")->blue, 1.0f);
    // Names are compared with case, so "blue" misses "Blue" and gets the first material, as the
    // empty name does.
    EXPECT_EQ(findMaterial("blue"), &materialLibrary);
    EXPECT_EQ(findMaterial(""), &materialLibrary);
    // The second "dup" is still in the list, reached through the link and not by name.
    EXPECT_EQ(findMaterial("dup")->next->green, 1.0f);
}

TEST_F(MaterialLibrary, EmptyLibraryAnswersEveryNameWithItsUnnamedHead)
{
    materialLibrary.clear();
    EXPECT_EQ(findMaterial("clouds"), &materialLibrary);
    EXPECT_EQ(findMaterial(""), &materialLibrary);
    EXPECT_FALSE(materialLibrary.name);
    EXPECT_EQ(materialLibrary.alpha, 0.0f);
}

TEST_F(MaterialLibrary, ApplyEnablesTexturingBindsAndSetsTheColour)
{
    Material material;
    // No pixels are needed: the upload gives the texture a GL name for apply to bind.
    material.texture.upload();
    material.red = 0.25f;
    material.green = 0.5f;
    material.blue = 0.75f;
    material.alpha = 1.0f;
    // Texturing off and no texture bound, so that the checks below see what apply itself changed.
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    material.apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), material.texture.textureName);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    // Apply leaves texturing enabled, so the test switches it off again.
    glDisable(GL_TEXTURE_2D);
}

}  // namespace
