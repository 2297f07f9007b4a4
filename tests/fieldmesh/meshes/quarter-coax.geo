// A quarter of the coaxial line of examples/fieldmesh/coax.geo: the dielectric between radius 1 and 2 in
// the first quadrant.  By symmetry no flux crosses the two straight cuts, so nothing is prescribed there.
a = 1;
b = 2;
Point(1) = {0, 0, 0};
Point(2) = {a, 0, 0};
Point(3) = {b, 0, 0};
Point(4) = {0, b, 0};
Point(5) = {0, a, 0};
Line(1) = {2, 3};
Circle(2) = {3, 1, 4};
Line(3) = {4, 5};
Circle(4) = {5, 1, 2};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
Physical Curve("inner") = {4};
Physical Curve("outer") = {2};
Physical Surface("dielectric") = {1};
