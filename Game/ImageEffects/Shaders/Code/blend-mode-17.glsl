const int kBlendMode = 17;
