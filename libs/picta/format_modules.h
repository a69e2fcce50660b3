// Registration functions of the built-in file format modules, one per format file.
#ifndef PICTA_FORMAT_MODULES_H_
#define PICTA_FORMAT_MODULES_H_

int img_register_jpeg(void);
int img_register_png(void);
int img_register_ppm(void);
int img_register_rgbe(void);

#endif
