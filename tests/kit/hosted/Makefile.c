NAME    := hosted
SOURCES := hosted.c
include $(KIT)/kit.mk
