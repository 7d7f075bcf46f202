# The C++ class families liboxadmin exports: the command-line toolkit and the runtime classes its
# interface is made of. The linker's version script is generated from this list, and the export
# test checks the built library against the same list.
set(OXADMIN_EXPORTED_CLASSES
  ZObject_6_0 ZUTF8String_6_0 ZLCString_6_0 ZArrayList_6_0
  Tokenizer StdTokenizer TokenList EKBToken
  CommandParser StdCmdParser Option FoundOption FoundOptionList
  sslCfgFile CfgFileExc CfgFileInvalidState kdbFileSet kdbFileSetError)

# Free C++ functions of the interface, by their demangled signatures.
set(OXADMIN_EXPORTED_FUNCTIONS
  "cfgReplica(int, sslCfgFile&, char const*, int, int)"
  "deleteAllReplicaEntries(sslCfgFile&)"
  "entryMatch(char const*, char const*)"
  "changeReplicaParms(ZLCString_6_0*, int, int)")

set(_cxx "")
foreach(f IN LISTS OXADMIN_EXPORTED_FUNCTIONS)
  string(APPEND _cxx "      \"${f}\";\n")
endforeach()
foreach(c IN LISTS OXADMIN_EXPORTED_CLASSES)
  # Quoted names match literally; unquoted ones are glob patterns (a "?" stands for the blank).
  string(APPEND _cxx "      ${c}::*;\n      \"vtable for ${c}\";\n      \"typeinfo for ${c}\";\n"
                     "      \"typeinfo name for ${c}\";\n      non-virtual?thunk?to?${c}::*;\n")
endforeach()
set(OXADMIN_MAP_CXX "${_cxx}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/liboxadmin.map.in ${CMAKE_CURRENT_BINARY_DIR}/liboxadmin.map @ONLY)
set(OXADMIN_VERSION_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/liboxadmin.map)
