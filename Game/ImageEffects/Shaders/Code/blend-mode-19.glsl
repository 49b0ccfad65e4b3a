const int kBlendMode = 19;
