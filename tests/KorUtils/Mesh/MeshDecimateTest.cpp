/*
 * Decimates a flat grid mesh at many fractions and checks the printed report lines and the
 * triangle counts, then checks the reading and writing of OBJ files. The results of the static
 * decimate calls are read through MeshDecimate objects, some made before the call and some after
 * it, so the tests rely on that result being shared rather than held by each object.
 */
#include "KorUtils/Mesh/MeshDecimate.h"

#include "tests/support/CapturedOutput.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A flat grid of columns × rows squares, two triangles each.
struct Grid {
    QList<MeshDecimate::Vertex> vertices;
    QList<quint32> indices;
};

// Vertices are laid out row by row, (columns + 1) × (rows + 1) of them, with z and the fourth
// component zero; 10 × 5 gives 66 vertices and 100 triangles, the counts the report echoes.
Grid grid(int columns, int rows)
{
    Grid g;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x)
            g.vertices.append({float(x), float(y), 0, 0});
    }
    // Index of the corner at (x, y); with 10 columns, (3, 2) is 2 × 11 + 3 = 25.
    const auto at = [&](int x, int y) { return quint32(y * (columns + 1) + x); };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x)
            g.indices << at(x, y) << at(x + 1, y) << at(x + 1, y + 1) << at(x, y) << at(x + 1, y + 1) << at(x, y + 1);
    }
    return g;
}

// Renders the grid as OBJ text: positions with z written as 0, and faces with indices shifted to
// start at 1, the first corner of each face followed by /1.
QByteArray obj(const Grid& g)
{
    QByteArray text;
    for (const auto& v : g.vertices)
        text += "v " + QByteArray::number(v[0]) + ' ' + QByteArray::number(v[1]) + " 0\n";
    for (qsizetype i = 0; i < g.indices.size(); i += 3)
        text += "f " + QByteArray::number(g.indices[i] + 1) + '/' + "1 " + QByteArray::number(g.indices[i + 1] + 1) + ' '
                + QByteArray::number(g.indices[i + 2] + 1) + '\n';
    return text;
}

} // namespace

TEST(MeshDecimateTest, AGridIsReducedTowardsItsTargetOrRefusedWhenTooSmall)
{
    const Grid g = grid(10, 5);   // 100 triangles
    MeshDecimate mesh;
    const QString keepsAll = QStringLiteral("Input: 66 vertices, 100 triangles (target 100)");
    const QString extreme = QStringLiteral("Object will not survive such extreme decimation");
    // The target is the fraction of 100 triangles, rounded: 0.035 gives 3.5, rounded up to 4,
    // which is reduced, while 0.03 gives 3, which is refused as too extreme.
    const struct { const char* name; float fraction; QString firstLine; bool reduced; } cases[] = {
        {"target 3", 0.03f, extreme, false},
        {"target round(3.5) = 4", 0.035f, QStringLiteral("Input: 66 vertices, 100 triangles (target 4)"), true},
        {"half", 0.5f, QStringLiteral("Input: 66 vertices, 100 triangles (target 50)"), true},
        // Fractions that are no share keep every triangle or none.
        {"not a number", std::numeric_limits<float>::quiet_NaN(), keepsAll, false},
        {"infinite", std::numeric_limits<float>::infinity(), keepsAll, false},
        {"past any count", 1e30f, keepsAll, false},
        {"the whole mesh", 1.0f, keepsAll, false},
        {"negative infinite", -std::numeric_limits<float>::infinity(), extreme, false},
        {"negative", -1e30f, extreme, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedOutput output;
        MeshDecimate::decimateMesh(g.vertices, g.indices, c.fraction, 7);
        const QStringList lines = output.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), c.firstLine);
        EXPECT_EQ(mesh.trianglesCount() < 100, c.reduced);
        if (c.reduced) {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Output: "))) << lines[1].toStdString();
            // Even the target of 4 only has to come out at 50 triangles or fewer.
            EXPECT_LE(mesh.trianglesCount(), 50);
        } else if (c.firstLine == keepsAll) {
            // Only the refusals that keep the whole mesh end with this line; the extreme ones are
            // judged by their first line alone.
            EXPECT_EQ(lines.last(), QStringLiteral("Unable to reduce mesh."));
        }
    }
    // The result reads back whole: every index names a vertex that is there.
    const QList<quint32>& indices = mesh.getMeshIndices();
    const QList<MeshDecimate::Vertex>& vertices = mesh.getMeshVertices();
    EXPECT_EQ(indices.size(), mesh.trianglesCount() * 3);
    EXPECT_EQ(vertices.size(), mesh.verticesCount());
    for (const quint32 index : indices)
        EXPECT_LT(index, quint32(vertices.size()));
    mesh.clear();
    EXPECT_EQ(MeshDecimate().trianglesCount(), 0);
    EXPECT_TRUE(mesh.getMeshVertices().isEmpty());
}

TEST(MeshDecimateTest, IncompleteAndOutOfRangeTrianglesAreLeftOut)
{
    Grid g = grid(1, 1);   // two triangles: too few to reduce
    g.indices << 0 << 1 << 99;   // a vertex that does not exist
    g.indices << 0 << 1;         // an incomplete last group
    CapturedOutput output;
    MeshDecimate::decimateMesh(g.vertices, g.indices, 0.5f, 7);
    // Input too small to reduce gives no report at all, unlike the extreme refusal.
    EXPECT_TRUE(output.lines().isEmpty());
    // Exactly the grid's two triangles are kept: the triangle naming a missing vertex and the two
    // trailing indices are not counted.
    EXPECT_EQ(MeshDecimate().trianglesCount(), 2);
}

TEST(MeshDecimateTest, ObjFilesAreReadAndTheResultWrittenOnlyWhenReduced)
{
    TestHome home;
    const QString source = home.writeFile(QStringLiteral("grid.obj"), obj(grid(10, 5)));
    const QString result = home.filePath(QStringLiteral("out.obj"));
    // A target of 3 is refused, so no result file appears.
    MeshDecimate::decimate(source, result, 0.03f, 7);
    EXPECT_FALSE(QFileInfo::exists(result));

    MeshDecimate::decimate(source, result, 0.5f, 7);
    ASSERT_TRUE(QFileInfo::exists(result));
    const int triangles = MeshDecimate().trianglesCount();
    // A fraction of 1.0 keeps every triangle, so the count after reading the written file must
    // equal the count that was written.
    MeshDecimate::decimate(result, home.filePath(QStringLiteral("again.obj")), 1.0f, 7);
    EXPECT_EQ(MeshDecimate().trianglesCount(), triangles);   // the written file reads back the same mesh
}
