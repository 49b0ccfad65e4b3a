    if (color.a < 0.001)
        discard;
    gl_FragData[0] = color;
}
#endif
