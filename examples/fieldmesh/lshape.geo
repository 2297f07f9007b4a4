// An L-shaped cross-section: the square [-1, 1] x [-1, 1] without its lower right quarter, so that the
// corner at the origin points into the region (a re-entrant corner of 270 degrees).  Smaller elements
// at that corner, where the gradient of the solution grows without bound.
h = 1;     // element size, within hiordtri's capacity for second-order triangles
hc = 0.5;  // element size at the re-entrant corner
Point(1) = {0, 0, 0, hc};
Point(2) = {0, -1, 0, h};
Point(3) = {-1, -1, 0, h};
Point(4) = {-1, 1, 0, h};
Point(5) = {1, 1, 0, h};
Point(6) = {1, 0, 0, h};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 5};
Line(5) = {5, 6};
Line(6) = {6, 1};
Curve Loop(1) = {1, 2, 3, 4, 5, 6};
Plane Surface(1) = {1};
Physical Curve("re-entrant") = {1, 6};
Physical Curve("outer") = {2, 3, 4, 5};
Physical Surface("section") = {1};
