    gl_FragData[0] = color;
}
#endif
