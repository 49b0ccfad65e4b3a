const int kBlendMode = 18;
