// The unit square of OpenCASCADE, its corner points carrying a size of 0.01.
SetFactory("OpenCASCADE");
Rectangle(1) = {0, 0, 0, 1, 1};
MeshSize{:} = 0.01;
Physical Curve("boundary") = {1:4};
