# The particle effects. Each description NAME.particle in this folder becomes
# the property list NAME.plist; its texture is a drawing of this folder
# rendered to PNG, either shipped beside the list under its own name
# ("named") or embedded in it, gzip- or zlib-compressed.
#   effect    drawing  texture
set(ENGINE_PARTICLE_EFFECTS
  "fountain  drop     named"
  "fire      flame    gzip"
  "galaxy    spark    zlib")

# Adds the target `target` that writes every effect's list (and the named
# textures) into output_dir.
function(engine_particle_lists output_dir target)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(source_dir ${PROJECT_SOURCE_DIR}/assets/particles)
  set(rendered_dir ${CMAKE_CURRENT_BINARY_DIR}/rendered/${target})
  set(outputs "")
  set(rendered "")
  foreach(effect IN LISTS ENGINE_PARTICLE_EFFECTS)
    separate_arguments(fields UNIX_COMMAND "${effect}")
    list(GET fields 0 name)
    list(GET fields 1 drawing)
    list(GET fields 2 texture)
    set(png ${rendered_dir}/${drawing}.png)
    if(NOT png IN_LIST rendered)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${rendered_dir}
        COMMAND ${RSVG_CONVERT} --format png --output ${png} ${source_dir}/${drawing}.svg
        DEPENDS ${source_dir}/${drawing}.svg
        COMMENT "Rendering ${drawing}.svg"
        VERBATIM)
      list(APPEND rendered ${png})
    endif()

    set(plist ${output_dir}/${name}.plist)
    if(texture STREQUAL "named")
      set(shipped ${output_dir}/${drawing}.png)
      add_custom_command(
        OUTPUT ${shipped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${png} ${shipped}
        DEPENDS ${png}
        VERBATIM)
      list(APPEND outputs ${shipped})
      set(texture_option --texture-name ${drawing}.png)
    else()
      set(texture_option --embed ${texture})
    endif()
    add_custom_command(
      OUTPUT ${plist}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
      COMMAND make_particle_list --description ${source_dir}/${name}.particle --texture ${png}
              ${texture_option} --output ${plist}
      DEPENDS make_particle_list ${source_dir}/${name}.particle ${png}
      COMMENT "Writing the particle list ${name}.plist"
      VERBATIM)
    list(APPEND outputs ${plist})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
