#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathBox;
class RKMMathOBBBase;
class RKMMathPoint;
class RKMMathTransformation;
class RKMPolyAABB;
class RKMPolyBoundingSphere;
class RKMPolyOBB;

/// Bounding volumes fitted to a caller's vertices, walked through an iterator: an axis-aligned box, an
/// oriented box along the principal axes, a sphere. T, when given, places the result (null: identity).
/// Every volume holds every vertex read, rounding included. A read that fails (a negative GetCoord
/// result, or E_INVALIDARG for a coordinate that is not finite) ends the walk and its code is returned.
class RKM_EXPORT RKMPolyBVComputeTools
{
public:
  /// The caller's vertices. The tools walk it several times, calling Begin before each walk; they never
  /// copy or delete it.
  class RKM_EXPORT VertexCoordIterator
  {
  public:
    virtual ~VertexCoordIterator();
    /// Back to the first vertex.
    virtual void Begin() = 0;
    /// True when no current vertex remains.
    virtual unsigned char IsDone() const = 0;
    virtual void Next() = 0;
    /// The current vertex's coordinates; a negative result is a failed read.
    virtual HRESULT GetCoord(RKMMathPoint &p) = 0;
  };

  /// The box of the vertices placed by T. No vertex: E_INVALIDARG, box untouched. A failing first read:
  /// its code, box untouched. A later failing read: its code, with the box of the vertices read before
  /// it. Otherwise the code of the last read (S_OK).
  static HRESULT ComputeAABB(VertexCoordIterator &vertices, const RKMMathTransformation *T, RKMMathBox &box);
  /// The same box rounded outward into aabb, which is untouched when the double form leaves its box so.
  static HRESULT ComputeAABB(VertexCoordIterator &vertices, const RKMMathTransformation *T, RKMPolyAABB &aabb);
  /// The principal-axes box of the vertices, fitted in their own frame and then placed by T; box, when
  /// given, receives the axis-aligned box of the placed vertices. The axes come from the covariance's
  /// eigenvectors, completed to a right-handed frame when eigenvalues repeat; one vertex gives a box of
  /// size 0 there. No vertex, or any failing read: its code (E_INVALIDARG for none), obb and box untouched.
  static HRESULT ComputeOBB(VertexCoordIterator &vertices, const RKMMathTransformation *T, RKMMathOBBBase &obb,
                            RKMMathBox *box);
  /// The same into an RKMPolyOBB, with the optional box rounded outward into aabb.
  static HRESULT ComputeOBB(VertexCoordIterator &vertices, const RKMMathTransformation *T, RKMPolyOBB &obb,
                            RKMPolyAABB *aabb);
  /// The sphere around the vertices' box (ComputeSphereFromBox), placed by T. Returns ComputeAABB's code;
  /// the sphere is untouched when that leaves the box untouched.
  static HRESULT ComputeSphere(VertexCoordIterator &vertices, const RKMMathTransformation *T,
                               RKMPolyBoundingSphere &sphere);
  /// The sphere through the box's corners (centre the middle, radius half the diagonal, grown for
  /// rounding), placed by T as the library places spheres (a scaling T scales the radius). An empty box
  /// gives centre (0, 0, 0), radius −1 and S_FALSE.
  static HRESULT ComputeSphereFromBox(const RKMMathBox &box, RKMPolyBoundingSphere &sphere,
                                      const RKMMathTransformation *T);

private:
  RKMPolyBVComputeTools();
  ~RKMPolyBVComputeTools();
};
