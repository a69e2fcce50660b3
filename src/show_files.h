// The files the show reads, by the names it reads them under from the folder that holds
// data/ and sdr/. Its loaders' callers, the capture's guard over its inputs and the
// studio's watch and reloads all name them from here.
#ifndef SHOW_FILES_H_
#define SHOW_FILES_H_

#include <string>

inline constexpr const char *show_script_file = "data/demo.script";
inline constexpr const char *show_vertex_shader_file = "sdr/default.v.glsl";
inline constexpr const char *show_pixel_shader_file = "sdr/spot.p.glsl";
inline constexpr const char *show_grass_file = "data/grass02.jpg";
inline constexpr const char *show_mask_file = "data/pumpkin_mask_blured.png";
inline constexpr const char *show_music_file = "data/duskmoor.ogg";

inline constexpr const char *show_files[] = {
    show_script_file, show_vertex_shader_file, show_pixel_shader_file,
    show_grass_file,  show_mask_file,          show_music_file,
};

// "; run from the folder that holds data/ and sdr/" when either is missing here, else "".
std::string data_folder_hint();

// The show's length in seconds, from its timeline alone, before any heavy work; false when
// the timeline cannot be read.
bool read_show_length(float *duration);

#endif
