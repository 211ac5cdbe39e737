# The frame scenes the benchmarks measure (bench/frame_scene.cpp) must be what they are measured
# for: all henchmen and particles alive in the typical frame, the largest claim made in the
# worst. A change of the game that broke one would make the benchmarks' figures meaningless.
# frame_instructions plays two frames of a scene and says whether the game's state is the
# scene's; it exists where the benchmarks are built.
if(TARGET frame_instructions)
  foreach(scene typical worst)
    add_test(NAME frame_scenes_${scene} COMMAND frame_instructions ${scene} 2)
  endforeach()
endif()
