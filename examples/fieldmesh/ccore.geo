// An iron C-core with an air gap in its right leg, driven by a coil round its left leg: the upper half,
// cut by the symmetry plane y = 0 through the middle of the gap (the problem of examples/satmag, there
// typed by hand).  Lengths in mm.  The region is a grid of rectangles on the lines x = 0, 10, ..., 60 and
// y = 0, 1, 10, 20, 30, 40, 50, each meshed as two triangles: 49 nodes and 72 elements, within satmag's
// capacity of 50 and 75.
xs[] = {0, 10, 20, 30, 40, 50, 60};
ys[] = {0, 1, 10, 20, 30, 40, 50};
n = 7;
For j In {0 : n - 1}
  For i In {0 : n - 1}
    Point(j * n + i + 1) = {xs[i], ys[j], 0};
  EndFor
EndFor
// Line k joins point k to its right-hand neighbour, line 100 + k to the neighbour above.
For j In {0 : n - 1}
  For i In {0 : n - 1}
    k = j * n + i + 1;
    If (i < n - 1)
      Line(k) = {k, k + 1};
    EndIf
    If (j < n - 1)
      Line(100 + k) = {k, k + n};
    EndIf
  EndFor
EndFor
// Cell (i, j) is surface j * n + i + 1, on the point of its lower left corner.
iron[] = {};
coil_out[] = {};
coil_in[] = {};
For j In {0 : n - 2}
  For i In {0 : n - 2}
    k = j * n + i + 1;
    Curve Loop(k) = {k, 100 + k + 1, -(k + n), -(100 + k)};
    Plane Surface(k) = {k};
    Transfinite Surface{k};
    // Iron: the left leg x 10-20, y 0-40; the yoke y 30-40, x 10-50; the right leg x 40-50, y 1-40.
    If ((i == 1 && j <= 4) || (j == 4 && i >= 1 && i <= 4) || (i == 4 && j >= 1 && j <= 4))
      iron[] += {k};
    EndIf
    // The coil: one side in the window, x 20-30, y 0-20, the other outside the left leg, x 0-10.
    If (i == 2 && j <= 2)
      coil_out[] += {k};
    EndIf
    If (i == 0 && j <= 2)
      coil_in[] += {k};
    EndIf
  EndFor
EndFor
Transfinite Curve{:} = 2;
Physical Surface("iron") = {iron[]};
Physical Surface("coil-out") = {coil_out[]};
Physical Surface("coil-in") = {coil_in[]};
// A = 0 on the top and both sides of the box keeps the flux inside; nothing is prescribed on the
// symmetry plane, which the flux crosses at right angles.
box[] = {};
For i In {0 : n - 2}
  box[] += {(n - 1) * n + i + 1};
EndFor
For j In {0 : n - 2}
  box[] += {100 + j * n + 1, 100 + j * n + n};
EndFor
Physical Curve("box") = {box[]};
