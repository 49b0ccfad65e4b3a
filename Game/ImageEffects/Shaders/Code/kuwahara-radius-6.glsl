const int kRadius = 6;
