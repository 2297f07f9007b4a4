// A coaxial line in cross-section: the dielectric between an inner conductor of radius 1 and an outer
// conductor of radius 2, lengths in any unit.  The potential is prescribed on both conductors.
a = 1;
b = 2;
h = 0.8;  // element size, within lintri's capacity; fieldmesh's --size replaces it
Point(1) = {0, 0, 0, h};
Point(2) = {a, 0, 0, h};
Point(3) = {0, a, 0, h};
Point(4) = {-a, 0, 0, h};
Point(5) = {0, -a, 0, h};
Point(6) = {b, 0, 0, h};
Point(7) = {0, b, 0, h};
Point(8) = {-b, 0, 0, h};
Point(9) = {0, -b, 0, h};
Circle(1) = {2, 1, 3};
Circle(2) = {3, 1, 4};
Circle(3) = {4, 1, 5};
Circle(4) = {5, 1, 2};
Circle(5) = {6, 1, 7};
Circle(6) = {7, 1, 8};
Circle(7) = {8, 1, 9};
Circle(8) = {9, 1, 6};
Curve Loop(1) = {5, 6, 7, 8};
Curve Loop(2) = {1, 2, 3, 4};
Plane Surface(1) = {1, 2};
Physical Curve("inner") = {1, 2, 3, 4};
Physical Curve("outer") = {5, 6, 7, 8};
Physical Surface("dielectric") = {1};
