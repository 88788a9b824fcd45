# Writes the bytes of INPUT to OUTPUT as a comma-separated list of numbers, for an array initialiser.
#   cmake -DINPUT=file -DOUTPUT=list.inc -P bytes_list.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
  list "${list}")
file(WRITE "${OUTPUT}" "${list}\n")
