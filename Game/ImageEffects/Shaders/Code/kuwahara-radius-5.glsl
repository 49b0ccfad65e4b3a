const int kRadius = 5;
