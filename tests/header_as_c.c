/* The public header must compile as plain C90, with nothing C++-only. */
#include "dravin.h"

int dravin_header_compiles_as_c(void)
{
    GeoPoint p = {0.0, 0.0};
    int (*load)(const char *) = LoadFile;
    GeoPoint (*mas)(double, double) = getMas;
    GeoPoint (*gps)(double, double) = getGPS;
    return (int)p.x + (load != 0) + (mas != 0) + (gps != 0);
}
