    if (color.a < 0.001)
        discard;
    SV_Target0 = color;
}
#endif
