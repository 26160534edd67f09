/*
 * Decimates one mesh shared by the whole process, kept behind a mutex. Both entry points fill that
 * mesh, from arrays or from an OBJ file, then hand it to `reduce`. `reduce` derives a target
 * triangle count, runs meshoptimizer's simplifier, compacts the vertices, optionally writes the
 * result and prints progress. The instance readers take the same lock and copy the shared mesh
 * into the object's own lists, so the references they return stay valid after the lock is
 * released.
 */
#include "KorUtils/Mesh/MeshDecimate.h"

#include <QFile>
#include <QTextStream>

#include <meshoptimizer.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Mesh {
    QList<std::array<float, 3>> positions;
    QList<quint32> indices;   // three per triangle

    qsizetype triangles() const { return indices.size() / 3; }
    // Triangles naming a vertex that does not exist yet are dropped, so every stored index is
    // below positions.size().
    void addTriangle(quint32 a, quint32 b, quint32 c)
    {
        const auto count = static_cast<quint32>(positions.size());
        if (a < count && b < count && c < count)
            indices << a << b << c;
    }
};

std::mutex meshMutex;
// The caller must hold meshMutex for as long as it uses the returned reference.
Mesh& mesh()   // with meshMutex held
{
    static Mesh shared;
    return shared;
}

// The index of an OBJ face corner ("7", "7/1/2", "-1"), from 0; none when it is unreadable.
std::optional<quint32> objIndex(QStringView corner, qsizetype vertexCount)
{
    bool ok = false;
    // Only the vertex number before any '/' is read; texture and normal indices are ignored.
    const qint64 number = corner.left(corner.indexOf(u'/')).toLongLong(&ok);
    // OBJ numbers start at 1, so 0 is not a valid reference.
    if (!ok || number == 0)
        return std::nullopt;
    // Negative numbers count back from the vertices read so far. For example, with 5 vertices,
    // "-1" gives index 4 and "3" gives index 2.
    const qint64 index = number > 0 ? number - 1 : vertexCount + number;
    if (index < 0 || index >= vertexCount)
        return std::nullopt;
    return static_cast<quint32>(index);
}

bool loadObj(const QString& path, Mesh& into)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The mesh is emptied only after the file opened; `decimate` clears it on failure.
    into = {};
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        const QList<QStringView> parts = QStringView(line).split(u' ', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // A "v" line needs three coordinates; toFloat yields 0 for text it cannot read.
        if (parts[0] == u"v" && parts.size() >= 4) {
            into.positions.append({parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()});
        } else if (parts[0] == u"f" && parts.size() >= 4) {
            QList<quint32> corners;
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (const std::optional<quint32> index = objIndex(parts[i], into.positions.size()))
                    corners << *index;
            }
            // Unreadable corners are dropped before fanning. Corners 0,1,2,3 give the triangles
            // (0,1,2) and (0,2,3).
            for (qsizetype i = 2; i < corners.size(); ++i)
                into.addTriangle(corners[0], corners[i - 1], corners[i]);
        }
    }
    return true;
}

bool writeObj(const QString& path, const Mesh& from)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QByteArray text;
    for (const auto& p : from.positions)
        text += QString::asprintf("v %g %g %g\n", p[0], p[1], p[2]).toLatin1();
    for (qsizetype i = 0; i + 2 < from.indices.size(); i += 3)
        text += QString::asprintf("f %u %u %u\n", from.indices[i] + 1, from.indices[i + 1] + 1, from.indices[i + 2] + 1)
                    .toLatin1();
    // The result is true only when every byte reached the file.
    return file.write(text) == text.size();
}

// Simplifies the mesh towards target triangles and drops the vertices no triangle uses any more.
void simplify(Mesh& m, qsizetype targetTriangles)
{
    // The simplifier never returns more indices than it was given, so the input size is enough for
    // the output.
    std::vector<unsigned int> simplified(static_cast<size_t>(m.indices.size()));
    // The target is passed as an index count, three per triangle, with a relative error bound of
    // 1.0 and no extra options.
    const size_t indexCount = meshopt_simplify(simplified.data(), m.indices.constData(), m.indices.size(),
                                               m.positions.constData()->data(), m.positions.size(),
                                               sizeof(std::array<float, 3>), static_cast<size_t>(targetTriangles) * 3,
                                               1.0f, 0, nullptr);
    simplified.resize(indexCount);
    QList<std::array<float, 3>> positions(m.positions.size());
    // Rewrites the simplified indices in place and packs the used positions in first-use order.
    // Vertices no triangle references are dropped, and the count of kept vertices is returned.
    const size_t vertexCount = meshopt_optimizeVertexFetch(positions.data(), simplified.data(), indexCount,
                                                           m.positions.constData(), m.positions.size(),
                                                           sizeof(std::array<float, 3>));
    positions.resize(static_cast<qsizetype>(vertexCount));
    m.positions = positions;
    m.indices = QList<quint32>(simplified.begin(), simplified.end());
}

// round(triangles × fraction) in 32-bit floats, held within 0…triangles before it becomes an integer:
// a share of 1 or more (infinity included) keeps every triangle, a negative one keeps none, and a
// fraction that is not a number asks for no reduction.
qint64 targetTriangles(qsizetype triangles, float reduceFraction)
{
    // For example, 1000 triangles × 0.25 gives 250, and 7 × 0.5 = 3.5 rounds to 4.
    const float wanted = std::round(static_cast<float>(triangles) * reduceFraction);
    if (std::isnan(wanted) || wanted >= static_cast<float>(triangles))
        return triangles;
    if (wanted <= 0)
        return 0;
    return static_cast<qint64>(wanted);
}

// The common steps after a load; true when the triangle count fell.
bool reduce(Mesh& m, float reduceFraction, const std::function<void()>& writeResult)
{
    // Meshes this small are left alone without any output.
    if (m.triangles() < 3 || m.positions.size() < 3)
        return false;
    const qint64 target = targetTriangles(m.triangles(), reduceFraction);
    // For example, 10 triangles × 0.3 gives a target of 3, which stops the process here.
    if (target < 4) {
        std::puts("Object will not survive such extreme decimation");
        std::fflush(stdout);
        return false;
    }
    const std::clock_t start = std::clock();
    std::printf("Input: %zu vertices, %zu triangles (target %d)\n", size_t(m.positions.size()), size_t(m.triangles()),
                int(target));
    const qsizetype startCount = m.triangles();
    simplify(m, target);
    // The simplifier can stop above the target; only no fall at all counts as failure.
    if (m.triangles() >= startCount) {
        std::puts("Unable to reduce mesh.");
        std::fflush(stdout);
        return false;
    }
    // The result is written only after a successful reduction, so a failed reduction never
    // produces an output file.
    if (writeResult)
        writeResult();
    // std::clock measures processor time, not wall time.
    const float seconds = static_cast<float>(std::clock() - start) / 1000000.0f;
    // The printed figure is the ratio out/in, so 1000 to 250 triangles prints 0.250000.
    std::printf("Output: %zu vertices, %zu triangles (%f reduction; %.4f sec)\n", size_t(m.positions.size()),
                size_t(m.triangles()), static_cast<float>(m.triangles()) / static_cast<float>(startCount), seconds);
    std::fflush(stdout);
    return true;
}

} // namespace

void MeshDecimate::decimateMesh(const QList<Vertex>& vertices, const QList<quint32>& indices, float reduceFraction,
                                float agressiveness)
{
    Q_UNUSED(agressiveness);
    std::lock_guard lock(meshMutex);
    Mesh& m = mesh();
    // The previous mesh is discarded under the lock before loading.
    m = {};
    for (const Vertex& v : vertices)
        m.positions.append({v[0], v[1], v[2]});
    // An incomplete last group of one or two indices is skipped.
    for (qsizetype i = 0; i + 2 < indices.size(); i += 3)
        m.addTriangle(indices[i], indices[i + 1], indices[i + 2]);
    // Without a write step, the result stays only in the shared mesh for the readers.
    reduce(m, reduceFraction, {});
}

void MeshDecimate::decimate(const QString& source, const QString& result, float reduceFraction, float agressiveness)
{
    Q_UNUSED(agressiveness);
    std::lock_guard lock(meshMutex);
    Mesh& m = mesh();
    if (!loadObj(source, m)) {
        m = {};
        std::printf("File not found: %s\n", QFile::encodeName(source).constData());
        std::fflush(stdout);
        return;
    }
    // The OBJ is written while the lock is still held, so it matches the simplified mesh exactly.
    reduce(m, reduceFraction, [&] {
        if (!writeObj(result, m))
            std::puts("Unable to write the result file.");
    });
}

int MeshDecimate::verticesCount() const
{
    std::lock_guard lock(meshMutex);
    return static_cast<int>(mesh().positions.size());
}

int MeshDecimate::trianglesCount() const
{
    std::lock_guard lock(meshMutex);
    return static_cast<int>(mesh().triangles());
}

const QList<MeshDecimate::Vertex>& MeshDecimate::getMeshVertices()
{
    std::lock_guard lock(meshMutex);
    m_vertices.clear();
    for (const auto& p : mesh().positions)
        m_vertices.append({p[0], p[1], p[2], 0});
    return m_vertices;
}

const QList<quint32>& MeshDecimate::getMeshIndices()
{
    std::lock_guard lock(meshMutex);
    // The indices are copied under the lock, so later changes to the shared mesh do not alter the
    // returned list.
    m_indices = mesh().indices;
    return m_indices;
}

void MeshDecimate::clear()
{
    std::lock_guard lock(meshMutex);
    mesh() = {};
}
