const int kBlendMode = 0;
