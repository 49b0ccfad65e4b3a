    SV_Target0 = color;
}
#endif
