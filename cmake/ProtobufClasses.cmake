# Generates the C++ classes of a schema in the current source folder into the current binary folder, compiles them
# into the target and hands the target's users the generated headers, as system headers, and the runtime.
function(project_protobuf_classes target schema)
  protobuf_generate(
    TARGET ${target}
    LANGUAGE cpp
    PROTOS ${CMAKE_CURRENT_SOURCE_DIR}/${schema}
    IMPORT_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
    PROTOC_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${target} SYSTEM PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf)
endfunction()
