// The unit square of six straight curves: the left and right sides, and the bottom and top each cut in
// two at x = 0.5.  A structured mesh of two 0.5 x 1 cells, whose boundary nodes at first order are the
// six points.  Every curve and point that a field's test prescribes is a physical group of its own.
Point(1) = {0, 0, 0};
Point(2) = {0.5, 0, 0};
Point(3) = {1, 0, 0};
Point(4) = {1, 1, 0};
Point(5) = {0.5, 1, 0};
Point(6) = {0, 1, 0};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 5};
Line(5) = {5, 6};
Line(6) = {6, 1};
Curve Loop(1) = {1, 2, 3, 4, 5, 6};
Plane Surface(1) = {1};
Transfinite Curve{1:6} = 2;
Transfinite Surface{1} = {1, 3, 4, 6};
Physical Curve("left") = {6};
Physical Curve("right") = {3};
Physical Curve("bottom") = {1, 2};
Physical Curve("top") = {4, 5};
Physical Point("bottom-middle") = {2};
Physical Point("top-middle") = {5};
Physical Surface("body") = {1};
