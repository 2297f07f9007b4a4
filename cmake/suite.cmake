# The suite's name, chosen once: its package, its folders share/<name>/ and share/doc/<name>/, and what
# --version says; and its version.  Included by the project and by the fuzz project before project().
set(FC_SUITE fieldsuite)
set(FC_VERSION 1.0.0)
