# The pieces the configure-time embedding scripts share: a file's bytes as a
# C++ array, and a generated source written only when its text changes.
include_guard(GLOBAL)

# Sets out_var to "const unsigned char name[size] = {...};" holding the bytes
# of file, 24 to a line, and size_var to their count.
function(tamblor_byte_array file name out_var size_var)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
  set(${out_var} "const unsigned char ${name}[${size}] = {\n  ${bytes}\n};\n" PARENT_SCOPE)
  set(${size_var} ${size} PARENT_SCOPE)
endfunction()

# Writes text to file, leaving an unchanged file untouched so that a
# reconfigure does not rebuild what includes it.
function(tamblor_write_generated file text)
  file(WRITE ${file}.tmp "${text}")
  configure_file(${file}.tmp ${file} COPYONLY)
endfunction()
