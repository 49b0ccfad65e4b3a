const int kRadius = 4;
