# cmake -P helper of embed_glsl: writes one .glsl file as a C++ string constant.
file(READ "${INPUT}" text)
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; edit that file, not this one.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace ${NAMESPACE} {\n"
    "const char* const ${SYMBOL} =\n    \"${text}\";\n"
    "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
