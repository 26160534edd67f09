#pragma once

#include <QList>
#include <QString>

#include <array>

// Reduces the triangles of a 3-D surface mesh to a chosen share, with meshoptimizer's quadric-error
// simplifier. The mesh is one for the whole process, as the family's viewers expect: a load, its
// simplification and the reading of its result are one step under the mesh's lock, and every
// instance reads the same mesh. Progress lines go to standard output.
class MeshDecimate {
public:
    using Vertex = std::array<float, 4>;   // x, y, z and a lane that is not read

    // Loads the arrays and simplifies towards round(triangles × reduceFraction) triangles. Three
    // indices make a triangle; an incomplete last group and triangles naming vertices that do not
    // exist are left out. meshoptimizer stops at the target count, so the aggressiveness of other
    // simplifiers has nothing to steer and is not used. A fraction of 1 or more, +infinity or NaN asks
    // for no reduction ("Unable to reduce mesh."); a negative one or -infinity gives a target below 4.
    static void decimateMesh(const QList<Vertex>& vertices, const QList<quint32>& indices, float reduceFraction,
                             float agressiveness);
    // The same from a Wavefront OBJ file ("v" and "f" lines, polygons as fans); the result is
    // written as OBJ only when the triangle count fell.
    static void decimate(const QString& source, const QString& result, float reduceFraction, float agressiveness);

    int verticesCount() const;
    int trianglesCount() const;
    // Copies of the mesh as it is now; each call replaces the object's earlier copy.
    const QList<Vertex>& getMeshVertices();
    const QList<quint32>& getMeshIndices();   // three per triangle
    void clear();                             // empties the mesh of the whole process

private:
    QList<Vertex> m_vertices;
    QList<quint32> m_indices;
};
